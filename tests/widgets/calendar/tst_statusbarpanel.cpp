/*
 * Checks that a panel repainted after a text change looks pixel for pixel like one that painted
 * the new text from the start. Each data row gives an old and a new text; the test shows the old
 * one, switches to the new one, reads the window back from the screen and compares it with a
 * second panel that never held the old text.
 */
#include "widgets/calendar/statusbarpanel.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>

// A status panel repaints only where its text changed; what it shows must still be its text.
class TestStatusBarPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changedTextLeavesNoStaleGlyphs_data();
    void changedTextLeavesNoStaleGlyphs();
};

void TestStatusBarPanel::changedTextLeavesNoStaleGlyphs_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("shorter: 12:59:59 PM -> 1:00:00 PM") << "12:59:59 PM"
                                                        << "1:00:00 PM";
    QTest::newRow("longer: 9:59:59 AM -> 10:00:00 AM") << "9:59:59 AM"
                                                       << "10:00:00 AM";
    QTest::newRow("last digit: 1:05:09 PM -> 1:05:10 PM") << "1:05:09 PM"
                                                          << "1:05:10 PM";
    // The new text has no glyphs of its own here, so nothing can cover what is left of the old
    // one.
    QTest::newRow("to nothing") << "1:05:09 PM"
                                << "";
}

void TestStatusBarPanel::changedTextLeavesNoStaleGlyphs()
{
    QFETCH(QString, before);
    QFETCH(QString, after);

    StatusBarPanel shown(Qt::AlignLeft | Qt::AlignVCenter);
    shown.resize(160, 20);
    shown.setText(before);
    shown.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shown));
    shown.setText(after);

    // What the screen holds after the partial repaint, against the new text painted whole.
    const QImage onScreen
        = shown.screen()->grabWindow(shown.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    // Built with the same alignment and size but never shown: grab() renders it whole.
    StatusBarPanel fresh(Qt::AlignLeft | Qt::AlignVCenter);
    fresh.resize(shown.size());
    fresh.setText(after);
    const QImage whole = fresh.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), whole.size());
    QVERIFY(onScreen == whole);
}

QTEST_MAIN(TestStatusBarPanel)
#include "tst_statusbarpanel.moc"
