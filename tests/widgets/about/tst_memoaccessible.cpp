#include "widgets/about/tform2.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTest>
#include <utility>

// The About window's memo as a screen reader reads it line by line.
class TestMemoAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readLineByLineAsShown();
    void selectsAndReadsWordsAsAsked();
};

void TestMemoAccessible::readLineByLineAsShown()
{
    // A third as wide, the memo wraps its longer lines: a screen reader reading line by line must
    // then get the lines as they are shown, one row of the memo each, not its paragraphs, and at
    // once, before the memo has drawn itself at its new width.
    TForm2 form(96);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    memo->resize(memo->width() / 3, memo->height());
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(memo)->textInterface();
    QVERIFY(text);
    const QRect shown(memo->viewport()->mapToGlobal(QPoint(0, 0)), memo->viewport()->size());
    const int count = text->characterCount();

    int start = 0;
    int end = 0;
    QStringList lines;
    int previousTop = -1;
    int rowsSeen = 0;
    for (int offset = 0; offset < count; offset = end) {
        const QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, offset);
        QVERIFY(end > start);
        lines << line;
        // A shown line has all its characters on one row, below the row of the line before.
        const QRect first = text->characterRect(start);
        if (!shown.contains(first))
            continue;
        ++rowsSeen;
        QVERIFY2(first.top() > previousTop, qPrintable(line));
        for (int at = start; at < end; ++at) {
            if (text->text(at, at + 1) != QStringLiteral("\n"))
                QVERIFY2(text->characterRect(at).top() == first.top(), qPrintable(line));
        }
        previousTop = first.top();
    }
    QVERIFY(rowsSeen > 3);
    QCOMPARE(lines.join(QString()), memo->toPlainText());
    QVERIFY2(lines.size() > 21, qPrintable(QString::number(lines.size())));

    // Moving a line up or down from the start of each line meets its neighbours.
    int lineStart = 0;
    for (int index = 0; index < lines.size(); ++index) {
        const QString before
            = text->textBeforeOffset(lineStart, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(before, index > 0 ? lines.at(index - 1) : QString());
        const QString after
            = text->textAfterOffset(lineStart, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(after, index + 1 < lines.size() ? lines.at(index + 1) : QString());
        lineStart += int(lines.at(index).size());
    }

    // Asked to show the last line, the memo scrolls it into view.
    text->scrollToSubstring(count - 1, count);
    QVERIFY(shown.contains(text->characterRect(count - 1)));
}

void TestMemoAccessible::selectsAndReadsWordsAsAsked()
{
    TForm2 form(96);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(memo)->textInterface();
    QVERIFY(text);
    const QString whole = memo->toPlainText();
    const int version = int(whole.indexOf(QStringLiteral("version")));

    // A screen reader selects "version" to copy it; asking for another selection changes nothing.
    text->setSelection(0, version, version + 7);
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("version"));
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(version, version + 7));
    text->setSelection(1, 0, 3);
    text->removeSelection(1);
    QCOMPARE(memo->textCursor().selectedText(), QStringLiteral("version"));
    text->removeSelection(0);
    QCOMPARE(text->selectionCount(), 0);
    QVERIFY(!memo->textCursor().hasSelection());

    // Attributes: one plain run over the text, the end included, and none outside it.
    QCOMPARE(text->attributes(whole.size(), &start, &end), QString());
    QCOMPARE(std::pair(start, end), std::pair(0, int(whole.size())));
    text->attributes(int(whole.size()) + 1, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(-1, -1));
    text->attributes(-1, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(-1, -1));

    // Words around "version", as a screen reader moves by word: from the blanks on either side.
    QCOMPARE(text->textAtOffset(version + 2, QAccessible::WordBoundary, &start, &end),
        QStringLiteral("version"));
    QCOMPARE(start, version);
    QCOMPARE(text->textBeforeOffset(version - 1, QAccessible::WordBoundary, &start, &end),
        QStringLiteral("95"));
    QCOMPARE(text->textAfterOffset(version + 7, QAccessible::WordBoundary, &start, &end),
        QStringLiteral("1.41"));
}

QTEST_MAIN(TestMemoAccessible)
#include "tst_memoaccessible.moc"
