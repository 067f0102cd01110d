#include "aboutmodalrun.h"
#include "filebytes.h"
#include "programfile.h"
#include "programrun.h"
#include "rectdescription.h"
#include "tform1fixture.h"
#include "widgets/about/tform2.h"
#include "xserverview.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <functional>
#include <vector>

// Where the windows open under one window manager (this binary runs once per desktop, see
// CMakeLists.txt), read from the X server, never from Qt: the main window of the real program
// opens with its frame at the stored bounds whether the window manager answers the frame request
// at once, late or never, starts and exits leave the file as it was, and a move is what the next
// start shows. The About window opens centred on the screen, at the same place every time.
class TestWindowPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startsAndExitsLeaveTheFileAsItWas_data();
    void startsAndExitsLeaveTheFileAsItWas();
    void maximizedStartRestoresToTheStoredBounds();
    void maximizeByTheUserIsSaved();
    void movedWindowOpensWhereItWasMoved();
    void saveNeverGoesBelowTheMinimum_data();
    void saveNeverGoesBelowTheMinimum();
    void aboutOpensCentredOnTheScreenAtEveryShowing();

private:
    QString settingsPath() const
    {
        return m_config.filePath(QStringLiteral("dayglass/Dgls141.ini"));
    }

    // A tiling window manager (DAYGLASS_TEST_TILING=1) gives the main window its tile: the file
    // must stay as it was, but the frame is not where it was stored.
    bool m_tiling = false;
    QTemporaryDir m_config;
};

namespace {
// Odd sizes, larger than the design's, away from every edge and panel.
const QRect stored(250, 150, 521, 383);

// The frame the X server shows for `window` once it is viewable and `settled` holds, or the
// last one read when it does not come to hold.
std::optional<ServerFrame> frameWhen(const XServerView &server, const QWidget &window,
    const std::function<bool(const ServerFrame &)> &settled)
{
    std::optional<ServerFrame> last;
    (void)QTest::qWaitFor(
        [&] {
            const std::optional<ServerFrame> frame = server.frameOf(window.winId());
            if (!frame || !frame->viewable)
                return false;
            last = frame;
            return settled(*frame);
        },
        5000);
    return last;
}

// The frame once maximized as the window manager shows it: said so, and larger than stored; the
// last one read where that does not come.
ServerFrame awaitMaximized(ProgramRun &run)
{
    const XServerView &server = run.server();
    return run.awaitFrame([&](const ServerFrame &frame) {
        return server.isMaximized(run.window()) && frame.outer().width() > stored.width()
            && frame.outer().height() > stored.height();
    });
}

QPoint doubledCentre(const QRect &rect)
{
    return rect.topLeft() * 2 + QPoint(rect.width(), rect.height());
}
} // namespace

void TestWindowPlacement::initTestCase()
{
    QVERIFY2(XServerView().isConnected(), "needs tools/with-desktop.sh");
    QVERIFY(m_config.isValid());
    m_tiling = qEnvironmentVariable("DAYGLASS_TEST_TILING") == QLatin1String("1");
}

void TestWindowPlacement::startsAndExitsLeaveTheFileAsItWas_data()
{
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<int>("starts");
    QTest::newRow("away from every edge") << stored << 5;
    // Where a window manager that takes the corner asked for as the inside's would push the
    // title bar off the screen, and the program then move it down. A second start from the file
    // the first left shows whether it creeps.
    QTest::newRow("near the top edge (Top=10 Left=300)") << QRect(300, 10, 521, 383) << 2;
}

void TestWindowPlacement::startsAndExitsLeaveTheFileAsItWas()
{
    QFETCH(QRect, bounds);
    QFETCH(int, starts);
    const QByteArray file = programFile(bounds);
    QVERIFY(writeFileBytes(settingsPath(), file));
    QString measured;
    for (int round = 1; round <= starts; ++round) {
        ProgramRun run(m_config.path());
        QVERIFY(run.awaitListed());
        const ServerFrame frame = m_tiling
            ? run.awaitFrame([](const ServerFrame &) { return true; })
            : run.awaitFrameAt(bounds);
        QVERIFY(run.close());
        const QRect saved = storedBounds(settingsPath());
        measured += QStringLiteral("\n  start %1: %2; saved %3")
                        .arg(round)
                        .arg(frame.describe(), describe(saved));
        qInfo("start %d: %s; saved %s", round, qPrintable(frame.describe()),
            qPrintable(describe(saved)));
        QVERIFY2(m_tiling || ProgramRun::within1(frame.outer(), bounds),
            qPrintable(QStringLiteral("stored %1%2").arg(describe(bounds), measured)));
        const QString fileNow = QString::fromLatin1(readFileBytes(settingsPath()));
        const QString report
            = QStringLiteral("stored %1%2\nfile:\n%3").arg(describe(bounds), measured, fileNow);
        QVERIFY2(readFileBytes(settingsPath()) == file, qPrintable(report));
    }
}

void TestWindowPlacement::maximizedStartRestoresToTheStoredBounds()
{
    if (m_tiling || !XServerView().supports("_NET_WM_STATE_MAXIMIZED_VERT"))
        QSKIP("this window manager maximizes nothing");
    QVERIFY(writeFileBytes(settingsPath(), programFile(stored, true)));
    ProgramRun run(m_config.path());
    QVERIFY(run.awaitListed());
    XServerView &server = run.server();
    const ServerFrame maximized = awaitMaximized(run);
    qInfo("start: %s", qPrintable(maximized.describe()));
    QVERIFY2(server.isMaximized(run.window()), qPrintable(maximized.describe()));
    if (maximized.outer().width() <= stored.width()) {
        // i3 keeps a floating window's size and the state it was asked for, and takes no restore:
        // the window is as the file says, which the exit leaves as it was.
        QVERIFY(run.close());
        QCOMPARE(readFileBytes(settingsPath()), programFile(stored, true));
        QSKIP("this window manager keeps the state asked but maximizes nothing");
    }
    // Restored as by the title bar's button: the stored bounds, all of them. fluxbox now and then
    // loses a restore asked while it is still maximizing a new window, and maximizes it again: it
    // is asked once more then, as a user clicks again.
    const auto restoredAt = [&](const ServerFrame &frame) {
        return !server.isMaximizedAtAll(run.window()) && ProgramRun::within1(frame.outer(), stored);
    };
    server.askMaximized(run.window(), false);
    ServerFrame restored = run.awaitFrame(restoredAt);
    if (server.isMaximizedAtAll(run.window())) {
        server.askMaximized(run.window(), false);
        restored = run.awaitFrame(restoredAt);
    }
    qInfo("restored: %s", qPrintable(restored.describe()));
    QVERIFY(run.close());
    const QString fileNow = QString::fromLatin1(readFileBytes(settingsPath()));
    qInfo("file after the exit: %s, Maximized=%d",
        qPrintable(describe(storedBounds(settingsPath()))),
        fileNow.contains(QLatin1String("Maximized=1")) ? 1 : 0);
    QVERIFY2(
        !server.isMaximizedAtAll(run.window()) && ProgramRun::within1(restored.outer(), stored),
        qPrintable(
            QStringLiteral("stored %1, restored %2").arg(describe(stored), restored.describe())));
    QVERIFY2(readFileBytes(settingsPath()) == programFile(stored), qPrintable(fileNow));
}

void TestWindowPlacement::maximizeByTheUserIsSaved()
{
    if (m_tiling || !XServerView().supports("_NET_WM_STATE_MAXIMIZED_VERT"))
        QSKIP("this window manager maximizes nothing");
    QVERIFY(writeFileBytes(settingsPath(), programFile(stored)));
    // The program's placement trace says when it has placed the window: a maximize the window
    // manager makes before that, unasked, is the window manager's own, not the user's.
    QProcessEnvironment traced;
    traced.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dayglass.placement=true"));
    ProgramRun run(m_config.path(), traced);
    QVERIFY(run.awaitListed());
    QString trace;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     trace += run.errorOutput();
                     return trace.contains(QLatin1String("placed at"));
                 },
                 10000),
        qPrintable(trace));
    // Maximized as by the title bar's button.
    XServerView &server = run.server();
    server.askMaximized(run.window(), true);
    const ServerFrame maximized = awaitMaximized(run);
    qInfo("maximized: %s", qPrintable(maximized.describe()));
    if (maximized.outer().width() <= stored.width())
        QSKIP("this window manager maximizes no window of this kind");
    QVERIFY(run.close());
    QCOMPARE(readFileBytes(settingsPath()), programFile(stored, true));
}

void TestWindowPlacement::movedWindowOpensWhereItWasMoved()
{
    if (m_tiling)
        QSKIP("a tiling window manager gives the window its tile");
    if (!XServerView().supports("_NET_MOVERESIZE_WINDOW"))
        QSKIP("this window manager takes no move from a pager");
    QVERIFY(writeFileBytes(settingsPath(), programFile(stored)));
    // Asked for 400,300; where the window manager puts the frame for that is where it was moved.
    const QPoint asked(400, 300);
    QRect moved;
    {
        ProgramRun run(m_config.path());
        QVERIFY(run.awaitListed());
        const ServerFrame first = run.awaitFrameAt(stored);
        run.moveFrameTo(asked);
        const ServerFrame dragged = run.awaitMoved(asked);
        moved = dragged.outer();
        qInfo("start: %s; moved: %s", qPrintable(first.describe()), qPrintable(dragged.describe()));
        QVERIFY2(moved.topLeft() != first.outer().topLeft(), qPrintable(dragged.describe()));
        QVERIFY(run.close());
    }
    // The place is where it was moved; the size is what the window had when it was closed,
    // which a window manager may change after a move (fluxbox grows its frame then).
    const QRect saved = storedBounds(settingsPath());
    qInfo("saved after the move: %s", qPrintable(describe(saved)));
    QVERIFY2(ProgramRun::within1(QRect(saved.topLeft(), moved.size()), moved),
        qPrintable(describe(saved)));

    ProgramRun again(m_config.path());
    QVERIFY(again.awaitListed());
    const ServerFrame reopened = again.awaitFrameAt(saved);
    qInfo("start again: %s", qPrintable(reopened.describe()));
    QVERIFY2(ProgramRun::within1(reopened.outer(), saved), qPrintable(reopened.describe()));
    QVERIFY(again.close());
}

void TestWindowPlacement::saveNeverGoesBelowTheMinimum_data()
{
    QTest::addColumn<QRect>("bounds");
    QTest::addColumn<bool>("closedAtOnce");
    QTest::newRow("closed as soon as the window manager lists it") << stored << true;
    QTest::newRow("stored size below the minimum") << QRect(300, 200, 200, 60) << false;
}

void TestWindowPlacement::saveNeverGoesBelowTheMinimum()
{
    QFETCH(QRect, bounds);
    QFETCH(bool, closedAtOnce);
    if (m_tiling && !closedAtOnce)
        QSKIP("a tiling window manager gives the window its tile");
    QVERIFY(writeFileBytes(settingsPath(), programFile(bounds)));
    ProgramRun run(m_config.path());
    QVERIFY(run.awaitListed());
    QSize minimum;
    if (!closedAtOnce) {
        // At the stored corner, grown to the smallest size the window allows.
        const ServerFrame frame = run.awaitFrame([&](const ServerFrame &shown) {
            minimum = run.minimumOuterSize(shown);
            const QRect outer = shown.outer();
            return qAbs(outer.left() - bounds.left()) <= 1 && qAbs(outer.top() - bounds.top()) <= 1
                && outer.width() >= minimum.width() - 1 && outer.height() >= minimum.height() - 1;
        });
        qInfo("start: %s, smallest outer size %dx%d", qPrintable(frame.describe()), minimum.width(),
            minimum.height());
    }
    QVERIFY(run.close());
    const QRect saved = storedBounds(settingsPath());
    qInfo("saved: %s", qPrintable(describe(saved)));
    if (closedAtOnce) {
        // Closed before it was placed: what was read is all the program knows.
        QVERIFY2(ProgramRun::within1(saved, bounds), qPrintable(describe(saved)));
    } else {
        QVERIFY2(saved.width() >= minimum.width() - 1 && saved.height() >= minimum.height() - 1,
            qPrintable(describe(saved)));
        QCOMPARE(saved.topLeft(), bounds.topLeft());
    }
}

void TestWindowPlacement::aboutOpensCentredOnTheScreenAtEveryShowing()
{
    // An owner whose centre is not the screen's: the About window is centred on the screen.
    TForm1Fixture fixture(fixtureStart, programFile(QRect(150, 200, 521, 383)));
    TForm1 &owner = *fixture.form;
    TForm2 about(96, &owner);
    owner.setAboutWindow(&about);
    owner.show();
    const XServerView server;
    const std::optional<ServerFrame> ownerFrame
        = frameWhen(server, owner, [](const ServerFrame &) { return true; });
    if (!ownerFrame)
        QFAIL("the owner is not framed");
    // The work area as the server counts it, the unit the frames are read in at every density.
    const QPoint screenCentre = doubledCentre(server.workArea());

    // Each showing as the X server shows it once settled: the first centred on the screen, the
    // later ones where the first was; the last frame read where that does not come.
    std::vector<ServerFrame> showings;
    const auto centred = [&](const QRect &outer) {
        const QPoint off = doubledCentre(outer) - screenCentre;
        return qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2;
    };
    QString measured;
    for (int showing = 1; showing <= 10; ++showing) {
        std::optional<ServerFrame> shown;
        // Read while the window is still shown, for a failure to say how it stands.
        QString standing;
        showAboutWhile(owner, about, [&] {
            shown = frameWhen(server, about, [&](const ServerFrame &frame) {
                return showings.empty()
                    ? centred(frame.outer())
                    : ProgramRun::within1(frame.outer(), showings.front().outer());
            });
            if (!shown)
                standing = server.describeManagement(about.winId());
        });
        if (!shown)
            QFAIL(
                qPrintable(QStringLiteral("showing %1 not framed: %2").arg(showing).arg(standing)));
        const ServerFrame frame = *shown;
        showings.push_back(frame);
        measured += QStringLiteral("\n  showing %1: %2").arg(showing).arg(frame.describe());
    }
    qInfo("owner %s%s", qPrintable(describe(ownerFrame->outer())), qPrintable(measured));
    for (const ServerFrame &shown : showings)
        QVERIFY2(ProgramRun::within1(shown.outer(), showings.front().outer()),
            "moved between showings (above)");
    QVERIFY2(centred(showings.front().outer()), "first showing not centred on the screen (above)");
}

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
