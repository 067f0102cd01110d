#include "aboutmodalrun.h"
#include "filebytes.h"
#include "framereader.h"
#include "programfile.h"
#include "programrun.h"
#include "rectdescription.h"
#include "tform1fixture.h"
#include "widgets/about/tform2.h"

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
    void startsAndExitsLeaveTheFileAsItWas();
    void movedWindowOpensWhereItWasMoved();
    void saveNeverGoesBelowTheMinimum_data();
    void saveNeverGoesBelowTheMinimum();
    void aboutOpensCentredOnTheScreenAtEveryShowing();

private:
    QString settingsPath() const
    {
        return m_config.filePath(QStringLiteral("dayglass/Dgls141.ini"));
    }

    QTemporaryDir m_config;
};

namespace {
// Odd sizes, larger than the design's, away from every edge and panel.
const QRect stored(250, 150, 521, 383);

// Runs "About" and calls `whileShown` from inside its modal run; the About window is closed
// afterwards whatever the checks did, so a failure reports instead of hanging.
void showAboutWhile(TForm1 &owner, TForm2 &about, const std::function<void()> &whileShown)
{
    const auto start = [&] { owner.About1->trigger(); };
    runAboutModally(about, start, whileShown);
}

// The frame the X server shows for `window` once it is viewable and `settled` holds, or the
// last one read when it does not come to hold.
std::optional<ServerFrame> frameWhen(const FrameReader &server, const QWidget &window,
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

QPoint doubledCentre(const QRect &rect)
{
    return rect.topLeft() * 2 + QPoint(rect.width(), rect.height());
}
} // namespace

void TestWindowPlacement::initTestCase()
{
    QVERIFY2(FrameReader().isConnected(), "needs tools/with-desktop.sh");
    QVERIFY(m_config.isValid());
}

void TestWindowPlacement::startsAndExitsLeaveTheFileAsItWas()
{
    const QByteArray file = programFile(stored);
    QVERIFY(writeFileBytes(settingsPath(), file));
    QString measured;
    for (int round = 1; round <= 5; ++round) {
        ProgramRun run(m_config.path());
        QVERIFY(run.awaitListed());
        const ServerFrame frame = run.awaitFrameAt(stored);
        QVERIFY(run.close());
        const QRect saved = storedBounds(settingsPath());
        measured += QStringLiteral("\n  start %1: %2; saved %3")
                        .arg(round)
                        .arg(frame.describe(), describe(saved));
        qInfo("start %d: %s; saved %s", round, qPrintable(frame.describe()),
            qPrintable(describe(saved)));
        QVERIFY2(ProgramRun::within1(frame.outer(), stored),
            qPrintable(QStringLiteral("stored %1%2").arg(describe(stored), measured)));
        const QString fileNow = QString::fromLatin1(readFileBytes(settingsPath()));
        const QString report
            = QStringLiteral("stored %1%2\nfile:\n%3").arg(describe(stored), measured, fileNow);
        QVERIFY2(readFileBytes(settingsPath()) == file, qPrintable(report));
    }
}

void TestWindowPlacement::movedWindowOpensWhereItWasMoved()
{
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
    const FrameReader server;
    const std::optional<ServerFrame> ownerFrame
        = frameWhen(server, owner, [](const ServerFrame &) { return true; });
    if (!ownerFrame)
        QFAIL("the owner is not framed");
    const QPoint screenCentre = doubledCentre(owner.screen()->availableGeometry());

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
        showAboutWhile(owner, about, [&] {
            shown = frameWhen(server, about, [&](const ServerFrame &frame) {
                return showings.empty()
                    ? centred(frame.outer())
                    : ProgramRun::within1(frame.outer(), showings.front().outer());
            });
        });
        if (!shown)
            QFAIL(qPrintable(QStringLiteral("showing %1 not framed").arg(showing)));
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
