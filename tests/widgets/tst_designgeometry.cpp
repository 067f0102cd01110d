#include "desktopfixture.h"
#include "widgets/about/tform2.h"
#include "widgets/calendar/statusbar.h"
#include "widgets/calendar/tabcontrol.h"
#include "widgets/calendar/tform1.h"
#include "widgets/fontsubstitution.h"

#include <QFrame>
#include <QScreen>
#include <QTabBar>
#include <QTest>

// At 120 dpi, the density the windows were drawn at, they have the design's numbers. An X screen
// at 120 dpi is 96 logical dpi at a device pixel ratio of 1.25 in Qt, and so is the offscreen
// screen that this test runs on (QT_FONT_DPI=120). A window's own size and a tab's width are the
// design's exactly; a control's position and size are each less than a device pixel from the
// design's values, as near as a grid of logical pixels 1.25 device pixels wide can come.
class TestDesignGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aboutWindow_data();
    void aboutWindow();
    void tabs();
    void mainWindow_data();
    void mainWindow();
    void monthPanelHasTheDesignWidth();
    void fonts_data();
    void fonts();

private:
    qreal ratio() const { return QGuiApplication::primaryScreen()->devicePixelRatio(); }

    // At the density of the screen the test runs on.
    const DesktopFixture m_desktop{QDateTime(QDate(2024, 2, 28), QTime(13, 5, 9)),
        QGuiApplication::primaryScreen()->logicalDotsPerInch(), ratio()};
};

namespace {

// Empty when the position and the size are each less than a device pixel from the design's.
QString offTheDesign(const QRect &logical, const QRect &design, qreal ratio)
{
    const QRectF device(logical.left() * ratio, logical.top() * ratio, logical.width() * ratio,
        logical.height() * ratio);
    const qreal worst
        = qMax(qMax(qAbs(device.left() - design.left()), qAbs(device.top() - design.top())),
            qMax(qAbs(device.width() - design.width()), qAbs(device.height() - design.height())));
    if (worst < 1.0)
        return QString();
    return QStringLiteral("at %1,%2 %3 x %4 in device pixels, design %5,%6 %7 x %8")
        .arg(device.left())
        .arg(device.top())
        .arg(device.width())
        .arg(device.height())
        .arg(design.left())
        .arg(design.top())
        .arg(design.width())
        .arg(design.height());
}

QWidget *named(QWidget &window, const QString &name)
{
    return name == window.objectName() ? &window : window.findChild<QWidget *>(name);
}

} // namespace

void TestDesignGeometry::initTestCase()
{
    substituteDesignFonts();
    QCOMPARE(QGuiApplication::primaryScreen()->logicalDotsPerInch(), 96.0);
    QCOMPARE(ratio(), 1.25);
}

void TestDesignGeometry::aboutWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("design");
    QTest::newRow("Panel1") << "Panel1" << QRect(8, 8, 233, 21);
    QTest::newRow("Panel2") << "Panel2" << QRect(8, 32, 233, 21);
    QTest::newRow("Button1") << "Button1" << QRect(352, 8, 89, 33);
    QTest::newRow("Panel5") << "Panel5" << QRect(0, 116, 449, 193);
    QTest::newRow("Memo1 in Panel5") << "Memo1" << QRect(3, 3, 446, 190);
}

void TestDesignGeometry::aboutWindow()
{
    QFETCH(QString, name);
    QFETCH(QRect, design);
    const DesktopContext context = m_desktop.context();
    TForm2 form(context.logicalDpi, context.devicePixelRatio);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The X window's size is the logical size times the ratio, rounded.
    QCOMPARE((QSizeF(form.size()) * ratio()).toSize(), QSize(449, 309));
    const QWidget *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    const QString off = offTheDesign(control->geometry(), design, ratio());
    if (!off.isEmpty())
        QFAIL(qPrintable(off));
}

void TestDesignGeometry::tabs()
{
    TForm1 form(m_desktop.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QTabBar *tabs = form.TabControl1->tabBar();
    QCOMPARE(tabs->count(), 12);
    for (int index = 0; index < tabs->count(); ++index)
        QCOMPARE(tabs->tabRect(index).width() * ratio(), 35.0);
    // Down to Panel1's top at 27, less the client area's margin of 4, whatever the style asks.
    QVERIFY2(
        qAbs(tabs->height() * ratio() - 23) < 1.0, qPrintable(QString::number(tabs->height())));
}

void TestDesignGeometry::mainWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("within");
    QTest::addColumn<QRect>("design");
    QTest::newRow("TabControl1") << "TabControl1"
                                 << "Form1" << QRect(0, 0, 449, 286);
    QTest::newRow("Panel1: the tab row is the design's height")
        << "Panel1"
        << "TabControl1" << QRect(4, 27, 441, 34);
    QTest::newRow("SpinEdit1") << "SpinEdit1"
                               << "Panel1" << QRect(4, 4, 121, 26);
    QTest::newRow("Calendar1") << "Calendar1"
                               << "TabControl1" << QRect(4, 61, 441, 221);
    QTest::newRow("Panel2") << "Panel2"
                            << "TabControl1" << QRect(4, 61, 441, 221);
    QTest::newRow("Label1 inside the two rings") << "Label1"
                                                 << "Panel2" << QRect(2, 2, 437, 23);
    QTest::newRow("Label2") << "Label2"
                            << "Panel2" << QRect(2, 196, 437, 23);
    QTest::newRow("StatusBar1") << "StatusBar1"
                                << "Form1" << QRect(0, 286, 449, 23);
}

void TestDesignGeometry::mainWindow()
{
    QFETCH(QString, name);
    QFETCH(QString, within);
    QFETCH(QRect, design);
    TForm1 form(m_desktop.context());
    form.Panel2->show();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The design's client area; the outer size is the settings' and the window manager's.
    const QSize designClient = (QSizeF(449, 309) / ratio()).toSize();
    form.resize(designClient);
    QTRY_COMPARE(form.StatusBar1->geometry().bottom(), designClient.height() - 1);

    QWidget *control = named(form, name);
    QWidget *parent = named(form, within);
    QVERIFY(control && parent);
    const QRect inParent(control->mapTo(parent, QPoint(0, 0)), control->size());
    const QString off = offTheDesign(inParent, design, ratio());
    if (!off.isEmpty())
        QFAIL(qPrintable(off));
}

void TestDesignGeometry::monthPanelHasTheDesignWidth()
{
    // The status bar's first panel is 80 wide, which holds "September" in the design's font.
    TForm1 form(m_desktop.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QWidget *panel = form.findChild<QWidget *>(QStringLiteral("StatusBar1Panel0"));
    QVERIFY(panel);
    QVERIFY2(
        qAbs(panel->width() * ratio() - 80) < 1.0, qPrintable(QString::number(panel->width())));
}

void TestDesignGeometry::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("designHeight");
    QTest::newRow("main window") << "Form1" << 13;
    QTest::newRow("day number") << "Label1" << 20;
    QTest::newRow("About window") << "Form2" << 13;
}

void TestDesignGeometry::fonts()
{
    QFETCH(QString, name);
    QFETCH(int, designHeight);
    const DesktopContext context = m_desktop.context();
    TForm1 form1(context);
    TForm2 form2(context.logicalDpi, context.devicePixelRatio, &form1);
    form2.show();
    QWidget *widget = name == form2.objectName() ? &form2 : named(form1, name);
    QVERIFY(widget);
    // Drawn at the design's height in device pixels, though that is no whole number of logical
    // pixels (13 / 1.25 = 10.4).
    const QFont font = widget->font();
    const qreal logicalPixels
        = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * widget->logicalDpiY() / 72;
    QCOMPARE(logicalPixels * ratio(), qreal(designHeight));
}

QTEST_MAIN(TestDesignGeometry)
#include "tst_designgeometry.moc"
