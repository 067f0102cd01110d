/*
 * Passes runHandler one action that throws and one that succeeds, and checks the flag returned for
 * each. What the box showed is copied into locals while it is open and compared after it has
 * closed.
 */
#include "app/defaulthandler.h"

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

    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Must be queued before runHandler, which blocks while the modal box is open: the box's own
    // event loop runs this, and accept() ends it.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        text = box->text();
        title = box->windowTitle();
        icon = box->icon();
        buttons = box->standardButtons();
        box->accept();
    });
    const bool completed = runHandler(&window, [] { throw Failure(QStringLiteral("Boom")); });

    QVERIFY(!completed);
    // The thrown text is "Boom"; the full stop is expected to be added for display.
    QCOMPARE(text, QStringLiteral("Boom."));
    QCOMPARE(title, QStringLiteral("2/28/24"));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::Ok);
    QVERIFY(runHandler(&window, [] {}));
}

QTEST_MAIN(TestDefaultHandler)
#include "tst_defaulthandler.moc"
