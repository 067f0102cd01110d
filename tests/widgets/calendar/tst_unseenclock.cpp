#include "core/calendar/wallclocktimer.h"
#include "tform1fixture.h"
#include "widgets/calendar/statusbarpanel.h"
#include "xserverview.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QWindow>
#include <cstdint>
#include <xcb/xcb.h>

// A real window under openbox, where minimizing or leaving the workspace unmaps it: while
// nobody can see it the clock stands still and nothing of it is painted, but the date the
// taskbar shows still turns at midnight; seen again, its first paint shows the time now.
class TestUnseenClock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void unseenWindowKeepsOnlyTheDate_data();
    void unseenWindowKeepsOnlyTheDate();
};

namespace {
enum class Unseen : std::uint8_t { Minimized, Hidden, OtherWorkspace };

constexpr int windowManagerTimeout = 60000;

// Asks the window manager to show another workspace, as a pager or a key binding does.
void showWorkspace(int index)
{
    XServerView(qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection())
        .showWorkspace(index);
}

// The clock panel's text at each of its paints.
struct PaintedTexts : QObject
{
    QStringList texts;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            texts.append(static_cast<StatusBarPanel *>(watched)->text());
        return false;
    }
};
} // namespace

void TestUnseenClock::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
        "needs tools/with-desktop.sh openbox");
}

void TestUnseenClock::unseenWindowKeepsOnlyTheDate_data()
{
    QTest::addColumn<Unseen>("unseen");
    QTest::newRow("minimized") << Unseen::Minimized;
    QTest::newRow("hidden") << Unseen::Hidden;
    QTest::newRow("on another workspace") << Unseen::OtherWorkspace;
}

void TestUnseenClock::unseenWindowKeepsOnlyTheDate()
{
    QFETCH(Unseen, unseen);
    TForm1Fixture fixture(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58, 500)));
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    auto *clock = fixture.child<StatusBarPanel>(QStringLiteral("StatusBar1Panel1"));
    auto *dateChange = fixture.child<calendar::WallClockTimer>(QStringLiteral("dateChangeTimer"));
    QVERIFY(clock && dateChange);
    QCOMPARE(clock->text(), QStringLiteral("11:59:58 PM"));
    QVERIFY(form.Timer1->isActive());
    QVERIFY(!dateChange->isActive());

    switch (unseen) {
    case Unseen::Minimized:
        form.showMinimized();
        break;
    case Unseen::Hidden:
        form.hide();
        break;
    case Unseen::OtherWorkspace:
        showWorkspace(1);
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!form.windowHandle()->isExposed(), windowManagerTimeout);
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(dateChange->isActive());
    PaintedTexts painted;
    clock->installEventFilter(&painted);

    // Midnight: the title turns to the new date, the clock stays as it was and is not painted.
    *fixture.now = QDateTime(QDate(2024, 2, 1), QTime(0, 0, 0, 2));
    dateChange->start(0);
    QTRY_COMPARE(form.windowIconText(), QStringLiteral("2/1/24"));
    QCOMPARE(clock->text(), QStringLiteral("11:59:58 PM"));
    QVERIFY(!form.Timer1->isActive());
    QVERIFY(dateChange->isActive());

    // A screen reader asking meanwhile hears the time now.
    *fixture.now = QDateTime(QDate(2024, 2, 1), QTime(0, 0, 7, 300));
    QCOMPARE(QAccessible::queryAccessibleInterface(clock)->text(QAccessible::Name),
        QStringLiteral("12:00:07 AM"));
    QVERIFY(painted.texts.isEmpty());

    switch (unseen) {
    case Unseen::Minimized:
        form.showNormal();
        break;
    case Unseen::Hidden:
        form.show();
        break;
    case Unseen::OtherWorkspace:
        showWorkspace(0);
        break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!painted.texts.isEmpty(), windowManagerTimeout);
    QCOMPARE(painted.texts.first(), QStringLiteral("12:00:07 AM"));
    QVERIFY(form.Timer1->isActive());
    QCOMPARE(form.Timer1->interval(), 702);
    QVERIFY(!dateChange->isActive());
}

QTEST_MAIN(TestUnseenClock)
#include "tst_unseenclock.moc"
