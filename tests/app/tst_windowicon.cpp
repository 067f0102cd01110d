#include "programprocess.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

// The window's icon as a taskbar reads it from the X server: the installed pictures of the sizes
// taskbars draw, each from the first XDG data directory that has it, or else the 64 x 64 picture
// compiled into the binary.
class TestWindowIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void iconSizesSent_data();
    void iconSizesSent();
};

namespace {

// Empty output stands for failure: waitForFinished() is false both when xprop cannot start and
// when it takes over 5 seconds. The exit status is not looked at, so callers test the text.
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
        // The whole text is compared, so process 123 does not match a window of process 1234.
        if (pid.trimmed() == "_NET_WM_PID = " + QByteArray::number(processId))
            return match.captured();
    }
    return {};
}

// Our icon in the hicolor folders under `dataDirectory`, one plain picture per size.
bool installIcons(const QString &dataDirectory, const QList<int> &sizes)
{
    for (const int size : sizes) {
        // Both %2 take the size: 16 gives icons/hicolor/16x16/apps under the directory.
        const QString folder
            = QStringLiteral("%1/icons/hicolor/%2x%2/apps").arg(dataDirectory).arg(size);
        QImage picture(size, size, QImage::Format_ARGB32);
        picture.fill(Qt::darkCyan);
        if (!QDir().mkpath(folder)
            || !picture.save(folder + QStringLiteral("/org.dayglass.Dayglass.png")))
            return false;
    }
    return true;
}

// Reads the heading xprop prints for each picture: "Icon (48 x 48)" yields 48. The back-reference
// requires equal sides, so a picture that is not square is left out. Order and repeats are kept.
QList<int> sentSizes(const QByteArray &netWmIcon)
{
    static const QRegularExpression size(QStringLiteral("Icon \\((\\d+) x \\1\\)"));
    QList<int> sizes;
    for (const QRegularExpressionMatch &match : size.globalMatch(QString::fromLatin1(netWmIcon)))
        sizes.append(match.captured(1).toInt());
    return sizes;
}

} // namespace

void TestWindowIcon::iconSizesSent_data()
{
    QTest::addColumn<QList<int>>("inHome");
    QTest::addColumn<QList<int>>("inSystem");
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("not installed: the built-in 64")
        << QList<int>{} << QList<int>{} << QList<int>{64};
    QTest::newRow("installed: the taskbar sizes, not 128 or 256")
        << QList<int>{} << QList<int>{16, 22, 24, 32, 48, 64, 128, 256}
        << QList<int>{16, 22, 24, 32, 48, 64};
    // 16 lies in both directories and is expected once; sent twice it would make the list 16, 16,
    // 32, 48 and fail.
    QTest::newRow("installed for the user: the home's pictures first")
        << QList<int>{16, 32} << QList<int>{16, 48} << QList<int>{16, 32, 48};
}

void TestWindowIcon::iconSizesSent()
{
    QFETCH(QList<int>, inHome);
    QFETCH(QList<int>, inSystem);
    QFETCH(QList<int>, expected);

    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        QSKIP("xprop is not installed");
    const QByteArray windowManager
        = xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    if (!windowManager.contains("window id"))
        QSKIP("no window manager lists the clients");

    // Nothing installed but what the row installs: every place looked in is a folder of the test.
    QTemporaryDir home;
    QTemporaryDir system;
    QVERIFY(home.isValid() && system.isValid());
    QVERIFY(installIcons(home.path(), inHome));
    QVERIFY(installIcons(system.path(), inSystem));
    ProgramProcess program(home.path());
    for (const char *name : {"XDG_DATA_HOME", "HOME"})
        program.environment.insert(QString::fromLatin1(name), home.path());
    program.environment.insert(QStringLiteral("XDG_DATA_DIRS"), system.path());
    QVERIFY(program.start());
    QString window;
    const auto windowMapped = [&program, &window] {
        window = windowOfProcess(program.process().processId());
        return !window.isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(windowMapped(), 10000);

    const QByteArray icon = xprop(
        {QStringLiteral("-id"), window, QStringLiteral("-notype"), QStringLiteral("_NET_WM_ICON")});
    program.process().terminate();
    QVERIFY(program.finished(10000));
    QList<int> sizes = sentSizes(icon);
    std::sort(sizes.begin(), sizes.end());
    QVERIFY2(sizes == expected, icon.left(200).constData());
}

QTEST_GUILESS_MAIN(TestWindowIcon)
#include "tst_windowicon.moc"
