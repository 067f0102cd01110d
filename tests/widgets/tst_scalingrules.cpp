#include "desktopfixture.h"
#include "widgets/about/tform2.h"
#include "widgets/calendar/tabcontrol.h"
#include "widgets/calendar/tform1.h"
#include "widgets/designscale.h"
#include "widgets/fontsubstitution.h"
#include "widgets/screenpixels.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>

// The design's texts fit the design's boxes once its fonts are mapped to free ones: no line of
// the About text wraps, and every month tab shows its text with room on both sides.
class TestScalingRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void firstInstalledSubstituteWins_data();
    void firstInstalledSubstituteWins();
    void densityRuleKeepsTheDesignAtItsOwnDensity();
    void screenAreaFitsItsDevicePixels_data();
    void screenAreaFitsItsDevicePixels();
    void memoLinesDoNotWrap_data();
    void memoLinesDoNotWrap();
    void tabTextsHaveMargins_data();
    void tabTextsHaveMargins();
    void tabRowHasTheDesignHeight_data();
    void tabRowHasTheDesignHeight();
    void dayPageHasTwoRings();
};

namespace {

const QDateTime start(QDate(2024, 2, 28), QTime(13, 5, 9));

} // namespace

void TestScalingRules::initTestCase()
{
    substituteDesignFonts();
    // tools/install-deps.sh installs them; without them the windows fall back to the desktop's
    // font, which these checks are not about.
    QCOMPARE(QFontInfo(QFont(QStringLiteral("MS Sans Serif"))).family(), "FreeSans");
    QCOMPARE(QFontInfo(QFont(QStringLiteral("Arial"))).family(), "Liberation Sans");
}

void TestScalingRules::firstInstalledSubstituteWins_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("chosen");
    const QStringList candidates = {QStringLiteral("FreeSans"), QStringLiteral("Liberation Sans")};
    QTest::newRow("both installed: the first")
        << QStringList{"DejaVu Sans", "Liberation Sans", "FreeSans"} << "FreeSans";
    QTest::newRow("only the second")
        << QStringList{"DejaVu Sans", "Liberation Sans"} << "Liberation Sans";
    QTest::newRow("names differ in case only") << QStringList{"freesans"} << "FreeSans";
    QTest::newRow("none installed: the desktop's choice stays") << QStringList{"DejaVu Sans"} << "";
}

void TestScalingRules::firstInstalledSubstituteWins()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, chosen);
    QCOMPARE(chooseSubstitute(
                 {QStringLiteral("FreeSans"), QStringLiteral("Liberation Sans")}, installed),
        chosen);
}

void TestScalingRules::densityRuleKeepsTheDesignAtItsOwnDensity()
{
    for (const char *family : {"MS Sans Serif", "Arial"}) {
        QCOMPARE(DesignScale(QString::fromLatin1(family), 13, 120).factor(), 1.0);
        QCOMPARE(DesignScale(QString::fromLatin1(family), 13, 120)(449), 449);
    }
}

void TestScalingRules::screenAreaFitsItsDevicePixels_data()
{
    QTest::addColumn<QRect>("logical");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QSize>("fitting");
    // Logical sizes as Qt rounds them from a 1280 x 1024 screen.
    QTest::newRow("1: as given") << QRect(0, 0, 1280, 1024) << 1.0 << QSize(1280, 1024);
    QTest::newRow("1.25: exact, as given") << QRect(0, 0, 1024, 819) << 1.25 << QSize(1024, 819);
    QTest::newRow("2: 640 and 512 can come from 1279 and 1023")
        << QRect(0, 0, 640, 512) << 2.0 << QSize(639, 511);
    QTest::newRow("3: 1281 and 1023 are 1278 and 1020")
        << QRect(0, 0, 427, 341) << 3.0 << QSize(426, 340);
    QTest::newRow("3.5: 1281 and 1025.5 are 1278 and 1022")
        << QRect(0, 0, 366, 293) << 3.5 << QSize(365, 292);
    QTest::newRow("a second screen keeps its corner")
        << QRect(1280, 0, 366, 293) << 3.5 << QSize(365, 292);
    QTest::newRow("empty stays empty") << QRect() << 3.5 << QSize(0, 0);
}

void TestScalingRules::screenAreaFitsItsDevicePixels()
{
    QFETCH(QRect, logical);
    QFETCH(qreal, ratio);
    QFETCH(QSize, fitting);
    QCOMPARE(areaWithinDevicePixels(logical, ratio), QRect(logical.topLeft(), fitting));
}

void TestScalingRules::memoLinesDoNotWrap_data()
{
    QTest::addColumn<qreal>("logicalDpi");
    QTest::newRow("96 dpi") << 96.0;
    QTest::newRow("120 dpi") << 120.0;
    QTest::newRow("192 dpi") << 192.0;
}

void TestScalingRules::memoLinesDoNotWrap()
{
    QFETCH(qreal, logicalDpi);
    TForm2 form(logicalDpi);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    const QTextDocument *document = memo->document();
    QCOMPARE(document->blockCount(), 21);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Lays the block out, as scrolling to it would.
        document->documentLayout()->blockBoundingRect(block);
        if (block.layout()->lineCount() != 1) {
            const QString fault = QStringLiteral("wrapped into %1 lines in a %2-pixel memo: \"%3\"")
                                      .arg(block.layout()->lineCount())
                                      .arg(memo->viewport()->width())
                                      .arg(block.text());
            QFAIL(qPrintable(fault));
        }
    }
}

void TestScalingRules::tabTextsHaveMargins_data()
{
    QTest::addColumn<qreal>("logicalDpi");
    QTest::newRow("96 dpi") << 96.0;
    QTest::newRow("192 dpi") << 192.0;
}

void TestScalingRules::tabTextsHaveMargins()
{
    QFETCH(qreal, logicalDpi);
    const DesktopFixture desktop(start, logicalDpi);
    TForm1 form(desktop.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The design's tabs leave about four pixels on either side of their widest text.
    const int margin = DesignScale(QStringLiteral("MS Sans Serif"), 13, logicalDpi)(4);
    const QTabBar *tabs = form.TabControl1->tabBar();
    QCOMPARE(tabs->count(), 12);
    for (int index = 0; index < tabs->count(); ++index) {
        const QRect tab = tabs->tabRect(index);
        const QRect text = tabs->style()->itemTextRect(
            tabs->fontMetrics(), tab, Qt::AlignCenter, true, tabs->tabText(index));
        const int left = text.left() - tab.left();
        const int right = tab.right() - text.right();
        if (left < margin || right < margin) {
            const QString fault
                = QStringLiteral("\"%1\" leaves %2 and %3 pixels in a %4-pixel tab; "
                                 "wanted %5 on each side")
                      .arg(tabs->tabText(index))
                      .arg(left)
                      .arg(right)
                      .arg(tab.width())
                      .arg(margin);
            QFAIL(qPrintable(fault));
        }
    }
}

void TestScalingRules::tabRowHasTheDesignHeight_data()
{
    tabTextsHaveMargins_data();
}

void TestScalingRules::tabRowHasTheDesignHeight()
{
    QFETCH(qreal, logicalDpi);
    const DesktopFixture desktop(start, logicalDpi);
    TForm1 form(desktop.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The spinner's panel starts at 27 in the tab control, where the design puts it, whatever
    // height the style would give the tab row.
    const DesignScale scale(QStringLiteral("MS Sans Serif"), 13, logicalDpi);
    QCOMPARE(form.Panel1->mapTo(form.TabControl1, QPoint(0, 0)), QPoint(scale(4), scale(27)));
}

void TestScalingRules::dayPageHasTwoRings()
{
    const DesktopFixture desktop(start, 96);
    TForm1 form(desktop.context());
    form.Panel2->show();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // A lowered outer ring (shadow at the top and left, light at the bottom and right) around a
    // raised inner one (the other way round).
    const QImage page = form.Panel2->grab().toImage();
    const QColor dark = form.Panel2->palette().color(QPalette::Dark);
    const QColor light = form.Panel2->palette().color(QPalette::Light);
    const int middleX = page.width() / 2;
    const int middleY = page.height() / 2;
    const int right = page.width() - 1;
    const int bottom = page.height() - 1;
    const struct
    {
        const char *ring;
        QPoint point;
        QColor color;
    } samples[] = {
        {"outer left", {0, middleY}, dark},
        {"outer top", {middleX, 0}, dark},
        {"outer right", {right, middleY}, light},
        {"outer bottom", {middleX, bottom}, light},
        {"inner left", {1, middleY}, light},
        {"inner top", {middleX, 1}, light},
        {"inner right", {right - 1, middleY}, dark},
        {"inner bottom", {middleX, bottom - 1}, dark},
    };
    for (const auto &sample : samples) {
        const QColor seen = page.pixelColor(sample.point);
        const QString said = QStringLiteral("%1: %2, not %3")
                                 .arg(QLatin1String(sample.ring), seen.name(), sample.color.name());
        QVERIFY2(seen.rgb() == sample.color.rgb(), qPrintable(said));
    }
}

QTEST_MAIN(TestScalingRules)
#include "tst_scalingrules.moc"
