#include "desktopfixture.h"
#include "widgets/calendar/tabcontrol.h"
#include "widgets/calendar/tform1.h"
#include "widgets/designscale.h"
#include "widgets/fontsubstitution.h"
#include "widgets/screenpixels.h"

#include <QFontInfo>
#include <QTest>

// The rules that carry the design to other screens: free fonts of the design fonts' proportions
// stand in for them, the density rule keeps the design's numbers at its own density and scales
// them elsewhere, as the tab row's height shows, and a screen's area is what whole device pixels
// cover. (tst_fitateverydensity checks the windows at every density desktops set.)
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
    void tabRowHasTheDesignHeight_data();
    void tabRowHasTheDesignHeight();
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

void TestScalingRules::tabRowHasTheDesignHeight_data()
{
    QTest::addColumn<qreal>("logicalDpi");
    QTest::newRow("96 dpi") << 96.0;
    QTest::newRow("192 dpi") << 192.0;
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

QTEST_MAIN(TestScalingRules)
#include "tst_scalingrules.moc"
