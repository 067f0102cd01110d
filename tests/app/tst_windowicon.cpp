#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The window shows the program's icon even where no icon theme provides it: the fallback, our
// 64 x 64 picture, is compiled into the binary. Read back from the X server, as a taskbar reads
// it.
class TestWindowIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconWithoutTheme();
};

namespace {

QByteArray xprop(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xprop"), arguments);
    if (!process.waitForFinished(5000))
        return {};
    return process.readAllStandardOutput();
}

// The client window the window manager lists for the process, or empty while there is none.
QString windowOfProcess(qint64 processId)
{
    static const QRegularExpression windowId(QStringLiteral("0x[0-9a-f]+"));
    const QString clients
        = QString::fromLatin1(xprop({QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}));
    for (const QRegularExpressionMatch &match : windowId.globalMatch(clients)) {
        const QByteArray pid = xprop({QStringLiteral("-id"), match.captured(),
            QStringLiteral("-notype"), QStringLiteral("_NET_WM_PID")});
        if (pid.trimmed() == "_NET_WM_PID = " + QByteArray::number(processId))
            return match.captured();
    }
    return {};
}

} // namespace

void TestWindowIcon::iconWithoutTheme()
{
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("xprop is not installed");
    const QByteArray windowManager
        = xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (!windowManager.contains("window id"))
        QSKIP("no window manager lists the clients");

    // No icon theme anywhere: every place Qt looks for one is an empty folder.
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_DATA_DIRS", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "HOME"})
        environment.insert(QString::fromLatin1(name), empty.path());

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(DAYGLASS_BINARY), {});
    QVERIFY(program.waitForStarted());
    QString window;
    const auto windowMapped = [&program, &window] {
        window = windowOfProcess(program.processId());
        return !window.isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(windowMapped(), 10000);

    const QByteArray icon = xprop({QStringLiteral("-id"), window, QStringLiteral("-notype"),
        QStringLiteral("-len"), QStringLiteral("8"), QStringLiteral("_NET_WM_ICON")});
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QVERIFY2(icon.contains("Icon (64 x 64)"), icon.constData());
}

QTEST_GUILESS_MAIN(TestWindowIcon)
#include "tst_windowicon.moc"
