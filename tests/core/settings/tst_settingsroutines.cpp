#include "core/settings/settings.h"
#include "core/settings/settingsroutines.h"
#include "fakesettingswindow.h"
#include "filebytes.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Loading, applying and saving the remembered values against a fake window.
class TestSettingsRoutines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void noFileGivesTheDefaults();
    void loadReadsEachValue_data();
    void loadReadsEachValue();
    void applyConfiguresTheWindow();
    void saveInNormalStateWritesEveryKey();
    void saveKeepsTheRestOfTheFile();
    void saveWhileMaximizedKeepsTheBounds();
    void saveWhileMinimizedWritesNoBounds();
    void refusedWriteStopsTheSave();
    void saveOnExitToggleWritesNothing();
    void sessionEndSavesOnlyWithTheOption();

private:
    QByteArray fileBytes() const;
    void writeFile(const QByteArray &bytes) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

void TestSettingsRoutines::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    m_path = m_folder->filePath(QStringLiteral("dayglass/Dgls141.ini"));
}

QByteArray TestSettingsRoutines::fileBytes() const
{
    return readFileBytes(m_path);
}

void TestSettingsRoutines::writeFile(const QByteArray &bytes) const
{
    QVERIFY(writeFileBytes(m_path, bytes));
}

void TestSettingsRoutines::noFileGivesTheDefaults()
{
    settings::Settings settings;
    settings::LoadSettings(settings, m_path);
    QCOMPARE(settings.Top, 1);
    QCOMPARE(settings.Left, 1);
    QCOMPARE(settings.Height, 340);
    QCOMPARE(settings.Width, 457);
    QVERIFY(!settings.Maximized);
    QVERIFY(!settings.PageMode);
    QVERIFY(!settings.SaveOnExit);
    QVERIFY(!QFile::exists(m_path));
}

void TestSettingsRoutines::loadReadsEachValue_data()
{
    QTest::addColumn<QByteArray>("properties");
    QTest::addColumn<int>("top");
    QTest::addColumn<bool>("pageMode");
    QTest::newRow("Top 0x20 is 32") << QByteArray("Top=0x20") << 32 << false;
    QTest::newRow("Top $20 is 32") << QByteArray("Top=$20") << 32 << false;
    QTest::newRow("Top 0xFFFFFFFF is -1") << QByteArray("Top=0xFFFFFFFF") << -1 << false;
    QTest::newRow("Top 0x100000000 gives the default")
        << QByteArray("Top=0x100000000") << 1 << false;
    QTest::newRow("Top -$20 gives the default") << QByteArray("Top=-$20") << 1 << false;
    QTest::newRow("Top abc gives the default") << QByteArray("Top=abc") << 1 << false;
    QTest::newRow("PageMode 2 is on") << QByteArray("PageMode=2") << 1 << true;
    QTest::newRow("PageMode yes is off") << QByteArray("PageMode=yes") << 1 << false;
    QTest::newRow("names in any case") << QByteArray("tOP=7\r\npagemode=1") << 7 << true;
}

void TestSettingsRoutines::loadReadsEachValue()
{
    QFETCH(QByteArray, properties);
    QFETCH(int, top);
    QFETCH(bool, pageMode);
    writeFile("[properties]\r\n" + properties + "\r\n");
    settings::Settings settings;
    settings::LoadSettings(settings, m_path);
    QCOMPARE(settings.Top, top);
    QCOMPARE(settings.PageMode, pageMode);
    QCOMPARE(settings.Width, 457);
}

void TestSettingsRoutines::applyConfiguresTheWindow()
{
    FakeSettingsWindow window(m_path);
    settings::Settings settings;
    settings.Left = 10;
    settings.Top = -4;
    settings.Width = 500;
    settings.Height = 300;
    settings.Maximized = true;
    settings.PageMode = true;
    settings.SaveOnExit = true;
    settings::ApplySettings(window, window, settings);
    QCOMPARE(window.bounds, QRect(10, -4, 500, 300));
    QCOMPARE(window.state, settings::SettingsWindow::WindowState::Maximized);
    QVERIFY(window.saveOnExitChecked);
    QVERIFY(window.pageModeShown);
}

void TestSettingsRoutines::saveInNormalStateWritesEveryKey()
{
    FakeSettingsWindow window(m_path);
    window.bounds = QRect(-4, 32, 457, 340);
    settings::Settings settings;
    settings.Maximized = true;
    settings.PageMode = true;
    settings::SaveSettings(window, settings);
    QVERIFY(!settings.Maximized);
    QCOMPARE(fileBytes(),
        QByteArray("[Application]\r\nProgramName=Dgls141.exe\r\nVersion=1.41\r\n"
                   "[Properties]\r\nTop=32\r\nLeft=-4\r\nHeight=340\r\nWidth=457\r\n"
                   "Maximized=0\r\nPageMode=1\r\nSaveOnExit=0\r\n"));
}

void TestSettingsRoutines::saveKeepsTheRestOfTheFile()
{
    // A page mode of 2 is read as on and written back as 1; everything else stays.
    writeFile("; mine\n[Other]\nkey = kept\n\n[Properties]\nPageMode=2\nTop = 5 \n");
    settings::Settings settings;
    settings::LoadSettings(settings, m_path);
    FakeSettingsWindow window(m_path);
    window.bounds = QRect(1, 5, 457, 340);
    settings::SaveSettings(window, settings);
    QCOMPARE(fileBytes(),
        QByteArray("; mine\n[Other]\nkey = kept\n\n[Properties]\nPageMode=1\nTop = 5\nLeft=1\n"
                   "Height=340\nWidth=457\nMaximized=0\nSaveOnExit=0\n"
                   "[Application]\nProgramName=Dgls141.exe\nVersion=1.41\n"));
}

void TestSettingsRoutines::saveWhileMaximizedKeepsTheBounds()
{
    const QByteArray stored = "[Properties]\r\nTop=20\r\nLeft=30\r\nHeight=200\r\nWidth=300\r\n";
    writeFile(stored);
    FakeSettingsWindow window(m_path);
    window.state = settings::SettingsWindow::WindowState::Maximized;
    window.bounds = QRect(0, 0, 1280, 1024);
    settings::Settings settings;
    settings::SaveSettings(window, settings);
    QVERIFY(settings.Maximized);
    settings::Settings reread;
    settings::LoadSettings(reread, m_path);
    QCOMPARE(QRect(reread.Left, reread.Top, reread.Width, reread.Height), QRect(30, 20, 300, 200));
    QVERIFY(reread.Maximized);
}

void TestSettingsRoutines::saveWhileMinimizedWritesNoBounds()
{
    FakeSettingsWindow window(m_path);
    window.state = settings::SettingsWindow::WindowState::Minimized;
    settings::Settings settings;
    settings.Maximized = true;
    settings::SaveSettings(window, settings);
    QVERIFY(settings.Maximized);
    QVERIFY(!fileBytes().contains("Top="));
    QVERIFY(fileBytes().contains("Maximized=1"));
}

void TestSettingsRoutines::refusedWriteStopsTheSave()
{
    // The file turns read-only after the Application keys are written: those stay, the save
    // stops at Top and reports the path that was opened.
    FakeSettingsWindow window(m_path);
    window.beforeBoundsRead = [this] {
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    };
    settings::Settings settings;
    try {
        settings::SaveSettings(window, settings);
        QFAIL("the refused write was not reported");
    } catch (const settings::EIniFileException &refused) {
        QCOMPARE(refused.message(), QStringLiteral("Unable to write to ") + m_path);
    }
    QCOMPARE(
        fileBytes(), QByteArray("[Application]\r\nProgramName=Dgls141.exe\r\nVersion=1.41\r\n"));
}

void TestSettingsRoutines::saveOnExitToggleWritesNothing()
{
    writeFile("[Properties]\r\nSaveOnExit=1\r\n");
    settings::Settings settings;
    settings::LoadSettings(settings, m_path);
    FakeSettingsWindow window(m_path);
    settings::ApplySettings(window, window, settings);
    settings::ToggleSaveOnExit(window, settings);
    QVERIFY(!settings.SaveOnExit);
    QVERIFY(!window.saveOnExitChecked);
    QCOMPARE(fileBytes(), QByteArray("[Properties]\r\nSaveOnExit=1\r\n"));

    settings::SaveSettings(window, settings);
    QVERIFY(fileBytes().contains("SaveOnExit=0"));
    settings::ToggleSaveOnExit(window, settings);
    QVERIFY(settings.SaveOnExit);
    QVERIFY(window.saveOnExitChecked);
}

void TestSettingsRoutines::sessionEndSavesOnlyWithTheOption()
{
    FakeSettingsWindow window(m_path);
    settings::Settings settings;
    QVERIFY(settings::SaveSettingsAtSessionEnd(window, settings).isEmpty());
    QVERIFY(!QFile::exists(m_path));

    settings.SaveOnExit = true;
    QVERIFY(settings::SaveSettingsAtSessionEnd(window, settings).isEmpty());
    QVERIFY(fileBytes().contains("SaveOnExit=1"));

    QFile::setPermissions(m_path, QFile::ReadOwner);
    QCOMPARE(settings::SaveSettingsAtSessionEnd(window, settings),
        QStringLiteral("Unable to write to ") + m_path);
}

QTEST_GUILESS_MAIN(TestSettingsRoutines)
#include "tst_settingsroutines.moc"
