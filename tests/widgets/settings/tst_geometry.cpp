#include "filebytes.h"
#include "tform1fixture.h"

#include <QTest>
#include <QWindow>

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
const QByteArray storedBounds
    = "[Properties]\r\nTop=100\r\nLeft=120\r\nHeight=300\r\nWidth=500\r\n";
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
        QTRY_COMPARE(form.frameGeometry(), QRect(120, 100, 500, 300));
        form.SaveSettingsNow1->trigger();
        file = readFileBytes(fixture.settingsPath());
        for (const char *entry : {"Top=100\r\n", "Left=120\r\n", "Height=300\r\n", "Width=500\r\n"})
            QVERIFY2(file.contains(entry), file.constData());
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
    QTRY_COMPARE(form.frameGeometry(), QRect(120, 100, 500, 300));
}

QTEST_MAIN(TestGeometry)
#include "tst_geometry.moc"
