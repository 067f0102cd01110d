#include "filebytes.h"
#include "tform1fixture.h"

#include <QTest>
#include <QWindow>
#include <cmath>

// The stored bounds through a real X server and window manager: the frame is part of the
// bounds, so a start followed by a save must give back the same numbers.
class TestGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void boundsSurviveRepeatedStartsAndSaves();
    void maximizedStartRestoresToTheStoredBounds();

private:
    static bool showManaged(TForm1 &form);
};

namespace {
// Odd numbers, which a fractional scale (QT_SCALE_FACTOR=1.5) cannot place exactly.
const QByteArray storedBounds = "[Properties]\r\nTop=77\r\nLeft=121\r\nHeight=301\r\nWidth=501\r\n";
const QRect stored(121, 77, 501, 301);

// At a fractional scale Qt rounds the window's position and its frame apart, so what it reports
// may be a pixel off the stored bounds; at a whole scale it is exact.
bool placedAt(const TForm1 &form, const QRect &bounds)
{
    const QRect frame = form.frameGeometry();
    const qreal scale = form.devicePixelRatioF();
    if (scale == std::floor(scale))
        return frame == bounds;
    return std::abs(frame.left() - bounds.left()) <= 1 && std::abs(frame.top() - bounds.top()) <= 1
        && std::abs(frame.width() - bounds.width()) <= 1
        && std::abs(frame.height() - bounds.height()) <= 1;
}
} // namespace

void TestGeometry::init()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("needs an X server with a window manager (tools/with-xvfb.sh)");
}

bool TestGeometry::showManaged(TForm1 &form)
{
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return false;
    // The window manager's frame arrives after the window is mapped.
    return QTest::qWaitFor([&] { return !form.windowHandle()->frameMargins().isNull(); }, 5000);
}

void TestGeometry::boundsSurviveRepeatedStartsAndSaves()
{
    QByteArray file = storedBounds;
    for (int run = 0; run < 3; ++run) {
        TForm1Fixture fixture(fixtureStart, file);
        TForm1 &form = *fixture.form;
        if (!showManaged(form))
            QSKIP("no window manager draws frames here");
        const auto placement = [&form] {
            const QRect frame = form.frameGeometry();
            return QStringLiteral("at %1,%2 %3x%4")
                .arg(frame.left())
                .arg(frame.top())
                .arg(frame.width())
                .arg(frame.height());
        };
        QTRY_VERIFY2(placedAt(form, stored), qPrintable(placement()));
        form.SaveSettingsNow1->trigger();
        file = readFileBytes(fixture.settingsPath());
        QVERIFY2(file.startsWith(storedBounds), file.constData());
    }
}

void TestGeometry::maximizedStartRestoresToTheStoredBounds()
{
    TForm1Fixture fixture(fixtureStart, storedBounds + "Maximized=1\r\n");
    TForm1 &form = *fixture.form;
    if (!showManaged(form))
        QSKIP("no window manager draws frames here");
    QTRY_VERIFY(form.isMaximized());

    // Saving while maximized keeps the stored bounds.
    form.SaveSettingsNow1->trigger();
    const QByteArray saved = readFileBytes(fixture.settingsPath());
    QVERIFY(saved.contains("Maximized=1"));
    QVERIFY(saved.startsWith(storedBounds));

    form.showNormal();
    QTRY_VERIFY(!form.isMaximized());
    QTRY_VERIFY(placedAt(form, stored));
}

QTEST_MAIN(TestGeometry)
#include "tst_geometry.moc"
