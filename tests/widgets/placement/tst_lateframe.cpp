#include "filebytes.h"
#include "tform1fixture.h"
#include "windowmanagerwait.h"
#include "xserverview.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QTest>
#include <QWindow>

// A window manager that never answers the frame request and says the frame late: once the
// window is mapped, as KWin does, or after the wait for the answer, before mapping. The frame's
// corner is asked for with north-west gravity from the start, the inside is fitted once when the
// frame is said, and a save writes only bounds the window really had.
class TestLateFrame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void frameSaidAfterMappingFitsTheInsideOnce();
    void frameSaidBeforeMappingKeepsTheCorner();
    void maximizedStartIsFittedWhenRestored_data();
    void maximizedStartIsFittedWhenRestored();
    void saveWritesOnlyBoundsTheWindowHad_data();
    void saveWritesOnlyBoundsTheWindowHad();
    void savedStateIsTheWindowManagers_data();
    void savedStateIsTheWindowManagers();

private:
    XServerView m_manager;
};

namespace {
const QByteArray storedFile
    = "[Properties]\r\nTop=100\r\nLeft=150\r\nHeight=340\r\nWidth=457\r\nSaveOnExit=1\r\n";
const QByteArray storedBounds = "Top=100\r\nLeft=150\r\nHeight=340\r\nWidth=457\r\n";
// A title bar of 41 pixels and nothing else, as KWin's Breeze draws it.
const QMargins titleBar(0, 41, 0, 0);
constexpr uint32_t northWestGravity = 1;

QByteArray savedNow(TForm1Fixture &fixture)
{
    fixture.child<QAction>(QStringLiteral("SaveSettingsNow1"))->trigger();
    return readFileBytes(fixture.settingsPath());
}

bool sizedTo(TForm1 &form, QSize size)
{
    return WindowManagerWait::until(form, [&] { return form.size() == size; });
}

// Sees the program take in a change of one property of one window, as it reads X events.
class PropertyChangeSeen final : public QAbstractNativeEventFilter
{
public:
    PropertyChangeSeen(WId window, xcb_atom_t property)
        : m_window(xcb_window_t(window))
        , m_property(property)
    {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PropertyChangeSeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    PropertyChangeSeen(const PropertyChangeSeen &) = delete;
    PropertyChangeSeen &operator=(const PropertyChangeSeen &) = delete;

    bool nativeEventFilter(const QByteArray &, void *message, qintptr *) override
    {
        const auto *event = static_cast<const xcb_property_notify_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY && event->window == m_window
            && event->atom == m_property)
            seen = true;
        return false;
    }

    bool seen = false;

private:
    xcb_window_t m_window;
    xcb_atom_t m_property;
};
} // namespace

void TestLateFrame::initTestCase()
{
    QVERIFY2(m_manager.isConnected(), "needs tools/with-desktop.sh bare");
    m_manager.claimScreen({"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS"});
}

void TestLateFrame::frameSaidAfterMappingFitsTheInsideOnce()
{
    TForm1Fixture fixture(fixtureStart, storedFile);
    TForm1 &form = *fixture.form;
    const WId id = form.winId();
    // Unknown, the frame is left out: the frame's corner is asked for, at the stored size.
    QVERIFY(fixture.showExposed());
    QCOMPARE(m_manager.geometryOf(id), QRect(150, 100, 457, 340));
    QCOMPARE(m_manager.gravityOf(id), std::optional<uint32_t>(northWestGravity));

    m_manager.frame(id, titleBar, QPoint(150, 100));
    QVERIFY(sizedTo(form, QSize(457, 299)));
    QCOMPARE(m_manager.geometryOf(id), QRect(150, 141, 457, 299));
    // Another frame (a theme change), or the same said again, is no second correction: the
    // inside keeps its size.
    for (const QMargins &told : {QMargins(0, 30, 0, 0), titleBar}) {
        const PropertyChangeSeen frameSaid(id, m_manager.atom("_NET_FRAME_EXTENTS"));
        m_manager.frame(id, told);
        QVERIFY(WindowManagerWait::until(form, [&] { return frameSaid.seen; }));
        QCOMPARE(m_manager.geometryOf(id).size(), QSize(457, 299));
    }
    form.close();
    QVERIFY(readFileBytes(fixture.settingsPath()).contains(storedBounds));
}

void TestLateFrame::frameSaidBeforeMappingKeepsTheCorner()
{
    TForm1Fixture fixture(fixtureStart, storedFile);
    TForm1 &form = *fixture.form;
    const WId id = form.winId();
    m_manager.frame(id, titleBar);
    QVERIFY(sizedTo(form, QSize(457, 299)));
    QVERIFY(fixture.showExposed());
    QCOMPARE(m_manager.geometryOf(id), QRect(150, 100, 457, 299));
    QCOMPARE(m_manager.gravityOf(id), std::optional<uint32_t>(northWestGravity));
    m_manager.moveInside(id, QPoint(150, 141));
    QVERIFY(WindowManagerWait::until(
        form, [&] { return form.geometry().topLeft() == QPoint(150, 141); }));
    form.close();
    QVERIFY(readFileBytes(fixture.settingsPath()).contains(storedBounds));
}

void TestLateFrame::maximizedStartIsFittedWhenRestored_data()
{
    QTest::addColumn<bool>("saidBeforeMapping");
    QTest::newRow("frame said once shown") << false;
    // A request for bounds would end the maximizing there (blackbox takes it so).
    QTest::newRow("frame said before mapping: nothing asked of the maximized window") << true;
}

void TestLateFrame::maximizedStartIsFittedWhenRestored()
{
    QFETCH(bool, saidBeforeMapping);
    TForm1Fixture fixture(fixtureStart,
        "[Properties]\r\nTop=100\r\nLeft=150\r\nHeight=340\r\nWidth=457\r\nMaximized=1\r\n");
    TForm1 &form = *fixture.form;
    const WId id = form.winId();
    PropertyChangeSeen frameSaid(id, m_manager.atom("_NET_FRAME_EXTENTS"));
    if (saidBeforeMapping) {
        m_manager.frame(id, titleBar);
        QVERIFY(WindowManagerWait::until(form, [&] { return frameSaid.seen; }));
        QVERIFY(fixture.showExposed());
        QCOMPARE(m_manager.geometryOf(id).size(), QSize(457, 340));
    } else {
        QVERIFY(fixture.showExposed());
        m_manager.frame(id, titleBar);
        QVERIFY(WindowManagerWait::until(form, [&] { return frameSaid.seen; }));
    }
    QVERIFY(form.isMaximized());
    form.setWindowState(Qt::WindowNoState);
    QVERIFY(sizedTo(form, QSize(457, 299)));
}

namespace {
// What the window manager does between the window's showing and the save.
enum class BeforeSave : std::uint8_t {
    MovesWithoutFrame,
    Moves,
    Squeezes,
    MovesThenUnmaps,
    GivesATile,
    GivesATileThenMovesIt
};
} // namespace

void TestLateFrame::saveWritesOnlyBoundsTheWindowHad_data()
{
    QTest::addColumn<BeforeSave>("beforeSave");
    QTest::addColumn<QByteArray>("saved");
    const QByteArray moved = "Top=200\r\nLeft=300\r\nHeight=340\r\nWidth=457\r\n";
    QTest::newRow("moved before the frame is said: the bounds read")
        << BeforeSave::MovesWithoutFrame << storedBounds;
    QTest::newRow("moved once framed: where it went") << BeforeSave::Moves << moved;
    QTest::newRow("squeezed to 1 x 1 once framed: the bounds it had")
        << BeforeSave::Squeezes << storedBounds;
    QTest::newRow("moved, then unmapped: where it was last seen")
        << BeforeSave::MovesThenUnmaps << moved;
    // Bounds of the window manager's own, far from those asked (a tile), are not the user's.
    QTest::newRow("given a tile: the bounds read") << BeforeSave::GivesATile << storedBounds;
    QTest::newRow("given a tile, then moved down: where it went")
        << BeforeSave::GivesATileThenMovesIt
        << QByteArray("Top=100\r\nLeft=0\r\nHeight=700\r\nWidth=640\r\n");
}

void TestLateFrame::saveWritesOnlyBoundsTheWindowHad()
{
    QFETCH(BeforeSave, beforeSave);
    QFETCH(QByteArray, saved);
    TForm1Fixture fixture(fixtureStart, storedFile);
    TForm1 &form = *fixture.form;
    const WId id = form.winId();
    QVERIFY(fixture.showExposed());
    if (beforeSave == BeforeSave::MovesWithoutFrame) {
        m_manager.moveInside(id, QPoint(150, 141));
        QVERIFY(WindowManagerWait::until(
            form, [&] { return form.geometry().topLeft() == QPoint(150, 141); }));
    } else if (beforeSave == BeforeSave::GivesATile
        || beforeSave == BeforeSave::GivesATileThenMovesIt) {
        m_manager.resizeInside(id, QSize(640, 659));
        m_manager.frame(id, titleBar, QPoint(0, 0));
        QVERIFY(sizedTo(form, QSize(640, 659)));
    } else {
        m_manager.frame(id, titleBar, QPoint(150, 100));
        QVERIFY(sizedTo(form, QSize(457, 299)));
    }
    if (beforeSave == BeforeSave::Moves || beforeSave == BeforeSave::MovesThenUnmaps) {
        m_manager.moveInside(id, QPoint(300, 241));
        QVERIFY(WindowManagerWait::until(
            form, [&] { return form.geometry().topLeft() == QPoint(300, 241); }));
    }
    if (beforeSave == BeforeSave::GivesATileThenMovesIt) {
        m_manager.moveInside(id, QPoint(0, 141));
        QVERIFY(WindowManagerWait::until(
            form, [&] { return form.geometry().topLeft() == QPoint(0, 141); }));
    }
    if (beforeSave == BeforeSave::Squeezes) {
        m_manager.resizeInside(id, QSize(1, 1));
        QVERIFY(sizedTo(form, QSize(1, 1)));
    }
    if (beforeSave == BeforeSave::MovesThenUnmaps) {
        m_manager.unmap(id);
        QVERIFY(WindowManagerWait::until(form, [&] { return !form.windowHandle()->isExposed(); }));
    }
    const QByteArray file = savedNow(fixture);
    QVERIFY2(file.contains(saved), file.constData());
}

void TestLateFrame::savedStateIsTheWindowManagers_data()
{
    QTest::addColumn<bool>("maximizedStart");
    QTest::addColumn<QByteArrayList>("saved");
    // Qt takes no deleted _NET_WM_STATE for a change, and would hold the window maximized.
    QTest::newRow("maximized, then the state deleted as blackbox restores: the stored bounds")
        << true << QByteArrayList{storedBounds, "Maximized=0\r\n"};
    QTest::newRow("maximized by the program, not answered yet: Maximized")
        << false << QByteArrayList{"Maximized=1\r\n"};
}

// Once the window manager writes the state, a save takes it from the server, where a request of
// the program's own stands until the window manager answers it.
void TestLateFrame::savedStateIsTheWindowManagers()
{
    QFETCH(bool, maximizedStart);
    QFETCH(QByteArrayList, saved);
    TForm1Fixture fixture(
        fixtureStart, storedFile + (maximizedStart ? QByteArray("Maximized=1\r\n") : QByteArray()));
    TForm1 &form = *fixture.form;
    const WId id = form.winId();
    QVERIFY(fixture.showExposed());
    m_manager.takeInHand(id);
    m_manager.frame(id, titleBar, QPoint(150, 100));
    const xcb_atom_t state = m_manager.atom("_NET_WM_STATE");
    if (maximizedStart) {
        PropertyChangeSeen maximized(id, state);
        m_manager.writeState(id, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
        QVERIFY(WindowManagerWait::until(form, [&] { return maximized.seen; }));
        PropertyChangeSeen restored(id, state);
        m_manager.writeState(id, {}, true);
        QVERIFY(WindowManagerWait::until(form, [&] { return restored.seen; }));
        QVERIFY(sizedTo(form, QSize(457, 299)));
    } else {
        PropertyChangeSeen written(id, state);
        m_manager.writeState(id, {});
        QVERIFY(WindowManagerWait::until(form, [&] { return written.seen; }));
        form.setWindowState(Qt::WindowMaximized);
    }
    const QByteArray file = savedNow(fixture);
    for (const QByteArray &part : saved)
        QVERIFY2(file.contains(part), file.constData());
}

QTEST_MAIN(TestLateFrame)
#include "tst_lateframe.moc"
