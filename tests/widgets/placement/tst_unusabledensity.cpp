#include "filebytes.h"
#include "programrun.h"

#include <QTemporaryDir>
#include <QTest>

// The real program started with a QT_SCALE_FACTOR Qt cannot draw at (0, nan, inf, 1e9): it says
// so on standard error and draws at 1 instead, so that its window opens at the stored bounds, read
// from the X server, and a stop signal saves the bounds it had there, leaving the file as it was.
// The density is the program's start, not the window manager's: one desktop shows it.
class TestUnusableDensity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void densityIsSaidAndTheBoundsKept_data();
    void densityIsSaidAndTheBoundsKept();

private:
    QTemporaryDir m_config;
};

void TestUnusableDensity::initTestCase()
{
    QVERIFY2(XServerView().isConnected(), "needs tools/with-desktop.sh");
    QVERIFY(m_config.isValid());
}

void TestUnusableDensity::densityIsSaidAndTheBoundsKept_data()
{
    QTest::addColumn<QString>("factor");
    for (const char *factor : {"0", "nan", "inf", "1e9"})
        QTest::newRow(factor) << QString::fromLatin1(factor);
}

void TestUnusableDensity::densityIsSaidAndTheBoundsKept()
{
    QFETCH(QString, factor);
    const QRect stored(250, 150, 521, 383);
    const QByteArray file = "[Application]\r\nProgramName=Dgls141.exe\r\nVersion=1.41\r\n"
                            "[Properties]\r\nTop=150\r\nLeft=250\r\nHeight=383\r\nWidth=521\r\n"
                            "Maximized=0\r\nPageMode=0\r\nSaveOnExit=1\r\n";
    const QString settingsPath = m_config.filePath(QStringLiteral("dayglass/Dgls141.ini"));
    QVERIFY(writeFileBytes(settingsPath, file));
    QProcessEnvironment density;
    density.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
    ProgramRun run(m_config.path(), density);
    QVERIFY(run.awaitListed());
    const ServerFrame frame = run.awaitFrameAt(stored);
    QVERIFY(run.terminate());
    const QString said = run.errorOutput();
    QVERIFY2(said.contains(QStringLiteral("QT_SCALE_FACTOR=%1 is no density").arg(factor)),
        qPrintable(said));
    QVERIFY2(ProgramRun::within1(frame.outer(), stored), qPrintable(frame.describe()));
    QVERIFY2(readFileBytes(settingsPath) == file, readFileBytes(settingsPath).constData());
}

QTEST_MAIN(TestUnusableDensity)
#include "tst_unusabledensity.moc"
