#include "widgets/about/tform2.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTest>

// The About window's memo as a screen reader reads it line by line.
class TestMemoAccessible : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readLineByLineAsShown();
};

void TestMemoAccessible::readLineByLineAsShown()
{
    // Half as wide, the memo wraps its longer lines: a screen reader reading line by line must
    // then get the lines as they are shown, one row of the memo each, not its paragraphs. Tall
    // enough to show them all, so that every row has its place.
    TForm2 form(96);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    memo->resize(memo->width() / 2, 80 * memo->fontMetrics().lineSpacing());
    QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(memo)->textInterface();
    QVERIFY(text);
    const int count = text->characterCount();

    int start = 0;
    int end = 0;
    QStringList lines;
    int previousTop = -1;
    for (int offset = 0; offset < count; offset = end) {
        const QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, offset);
        QVERIFY(end > start);
        lines << line;
        // All its characters on one row, below the row of the line before.
        const int top = text->characterRect(start).top();
        QVERIFY2(top > previousTop, qPrintable(line));
        for (int at = start; at < end; ++at) {
            if (text->text(at, at + 1) != QStringLiteral("\n"))
                QVERIFY2(text->characterRect(at).top() == top, qPrintable(line));
        }
        previousTop = top;
    }
    QCOMPARE(lines.join(QString()), memo->toPlainText());
    QVERIFY2(lines.size() > 21, qPrintable(QString::number(lines.size())));
}

QTEST_MAIN(TestMemoAccessible)
#include "tst_memoaccessible.moc"
