#include "failureboxwatcher.h"
#include "widgets/defaulthandler.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

// A failure that leaves a handler is shown in a stop box and the program runs on.
class TestDefaultHandler : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failureIsShownAndContained();
};

void TestDefaultHandler::failureIsShownAndContained()
{
    QWidget window;
    window.setWindowIconText(QStringLiteral("2/28/24"));
    window.show();

    FailureBoxWatcher watcher;
    watcher.answerNext();
    const bool completed = runHandler(&window, [] { throw Failure(QStringLiteral("Boom")); });

    QVERIFY(!completed);
    QCOMPARE(watcher.text, QStringLiteral("Boom."));
    QCOMPARE(watcher.title, QStringLiteral("2/28/24"));
    QCOMPARE(watcher.icon, QMessageBox::Critical);
    QCOMPARE(watcher.buttons, QMessageBox::Ok);
    QVERIFY(runHandler(&window, [] { /* nothing fails */ }));
}

QTEST_MAIN(TestDefaultHandler)
#include "tst_defaulthandler.moc"
