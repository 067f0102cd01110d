#include "app/fillthreads.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>

// Under a limit on its address space just above what it holds, nothing may wait for a thread that
// finds no room for its stack: a large fill finishes, and the program shows its window and saves
// when a stop signal comes.
class TestMemoryLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void largeFillNeedsNoNewThread();
    void stopSignalSavesJustAboveTheIdleSize();
};

namespace {
// Half the stack a new thread needs (8 MiB by default), so that no thread can start, and more
// than one run of the program holds beyond another: on a busy machine what is loaded late (fonts,
// the accessibility bridge) can come after the idle size was read, and a margin of 1 MiB then
// ran out now and then.
constexpr qint64 marginKiB = 4096;

qint64 addressSpaceKiB(const QString &processId)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(processId));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// This process's address space, limited to what it holds now and a margin, while it lives.
class AddressSpaceLimit
{
public:
    AddressSpaceLimit()
    {
        ::getrlimit(RLIMIT_AS, &m_before);
        rlimit limit = m_before;
        limit.rlim_cur = rlim_t(addressSpaceKiB(QStringLiteral("self")) + marginKiB) * 1024;
        m_set = ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &m_before); }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_before = {};
    bool m_set = false;
};

// The program with "Save Settings on Exit" on, its address space limited to `limitKiB` (none
// when 0), and what it writes to standard error; it has shown its window and painted it once the
// clock has ticked after the first text.
struct LimitedRun
{
    explicit LimitedRun(qint64 limitKiB)
    {
        QDir(config.path()).mkpath(QStringLiteral("dayglass"));
        QFile file(settingsPath());
        if (file.open(QIODevice::WriteOnly))
            file.write("[Properties]\r\nSaveOnExit=1\r\n");
        file.close();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.remove(QStringLiteral("SESSION_MANAGER"));
        environment.insert(
            QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("dayglass.clock=true"));
        environment.insert(
            QStringLiteral("QT_MESSAGE_PATTERN"), QStringLiteral("%{category}: %{message}"));
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setChildProcessModifier([limitKiB] {
            // A program that froze goes with the test, however the test ends.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (limitKiB > 0) {
                rlimit limit = {};
                ::getrlimit(RLIMIT_AS, &limit);
                limit.rlim_cur = rlim_t(limitKiB) * 1024;
                ::setrlimit(RLIMIT_AS, &limit);
            }
        });
        program.start(QStringLiteral(DAYGLASS_BINARY), {});
    }

    QString settingsPath() const { return config.filePath(QStringLiteral("dayglass/Dgls141.ini")); }

    bool painted()
    {
        program.waitForReadyRead(50);
        output += program.readAll();
        return output.count("dayglass.clock: ") >= 2;
    }

    qint64 addressSpace() const { return addressSpaceKiB(QString::number(program.processId())); }

    // Once the program has gone its id reads 0, and kill(0) would stop this test's own group.
    bool stop()
    {
        const auto processId = static_cast<pid_t>(program.processId());
        return processId > 0 && ::kill(processId, SIGTERM) == 0 && program.waitForFinished(20000);
    }

    QTemporaryDir config;
    QProcess program;
    QByteArray output;
};
} // namespace

void TestMemoryLimit::initTestCase()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer reserves its shadow memory beyond any such limit");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    QSKIP("AddressSanitizer reserves its shadow memory beyond any such limit");
#endif
#endif
}

void TestMemoryLimit::largeFillNeedsNoNewThread()
{
    // A fill of more than 96 rows that blends: Qt splits it over its threads.
    QImage image(1024, 1024, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        const AddressSpaceLimit limit;
        QVERIFY(limit.isSet());
        painter.fillRect(image.rect(), QColor(0, 0, 0, 128));
    }
    painter.end();
    for (const int y : {0, 511, 1023})
        QCOMPARE(qGray(image.pixel(512, y)), 127);
}

namespace {
// The program's address space once it has painted its window under the limit given (none when 0).
void measureIdleSize(qint64 limitKiB, qint64 &idleKiB)
{
    LimitedRun run(limitKiB);
    QTRY_VERIFY2_WITH_TIMEOUT(run.painted(), run.output.constData(), 20000);
    idleKiB = run.addressSpace();
    QVERIFY2(idleKiB > 0 && run.stop(), run.output.constData());
}
} // namespace

void TestMemoryLimit::stopSignalSavesJustAboveTheIdleSize()
{
    // Unlimited, the program reserves room that it does without under a limit; under the size it
    // held then, it settles at the size it needs: the idle size.
    qint64 unlimitedKiB = 0;
    measureIdleSize(0, unlimitedKiB);
    if (QTest::currentTestFailed())
        return;
    qint64 idleKiB = 0;
    measureIdleSize(unlimitedKiB, idleKiB);
    if (QTest::currentTestFailed())
        return;

    LimitedRun limited(idleKiB + marginKiB);
    QTRY_VERIFY2_WITH_TIMEOUT(limited.painted(), limited.output.constData(), 20000);
    QVERIFY2(limited.stop(), limited.output.constData());
    QCOMPARE(limited.program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(limited.program.exitCode(), 0);
    QFile saved(limited.settingsPath());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY2(saved.readAll().contains("Top="), limited.output.constData());
}

int main(int argc, char *argv[])
{
    // As the program does, before anything is painted.
    if (!prepareFillThreads())
        return 1;
    QGuiApplication application(argc, argv);
    TestMemoryLimit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_memorylimit.moc"
