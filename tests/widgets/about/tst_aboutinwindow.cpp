/*
 * Clicks the About window's button from inside its modal run and compares the main window's texts
 * from before the run with those after closing and after one more activation.
 */
#include "aboutmodalrun.h"
#include "tform1fixture.h"
#include "widgets/about/tform2.h"
#include "widgets/calendar/statusbar.h"
#include "widgets/calendar/statusbarpanel.h"
#include "widgets/calendar/yearspinner.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

// The About window over the main window: shown modally by "About", and closing it changes no
// text of the main window, whose first-activation work does not run again.
class TestAboutInWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void closingAboutChangesNoText();
};

void TestAboutInWindow::closingAboutChangesNoText()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    TForm2 about(96, &form);
    form.setAboutWindow(&about);
    QVERIFY(fixture.showExposed());

    const auto texts = [&form] {
        return QStringList{form.windowIconText(),
            form.StatusBar1->panel(calendar::CalendarView::MonthPanel)->text(), form.Label1->text(),
            form.Label2->text(), QString::number(form.SpinEdit1->value())};
    };
    // Taken before the clock moves on 23 hours, from 31 January 13:05:09 to 1 February 12:05:09: a
    // month text worked out afresh would then differ.
    const QStringList before = texts();
    *fixture.now = fixture.now->addDays(1).addSecs(-3600);

    // Checked after the run, because a failing QVERIFY inside the lambda would leave only the
    // lambda.
    QPushButton *ok = nullptr;
    const ModalRun run = showAboutWhile(form, about, [&] {
        ok = about.findChild<QPushButton *>(QStringLiteral("Button1"));
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
    });

    QVERIFY(ok);
    QVERIFY(run.closedByAction);
    QCOMPARE(run.activeModal, &about);
    QVERIFY(about.isHidden());
    QCOMPARE(texts(), before);
    form.activateWindow();
    // Sent directly, so it is handled before the last comparison even if the window system
    // activates the window later.
    QEvent activation(QEvent::ActivationChange);
    QCoreApplication::sendEvent(&form, &activation);
    QCOMPARE(texts(), before);
}

QTEST_MAIN(TestAboutInWindow)
#include "tst_aboutinwindow.moc"
