/*
 * Tests the About window: its fixed texts, its layout at two screen densities, what it tells
 * screen readers, the ways it closes, and where it appears. Tests of the contents and layout build
 * a form on the stack and show it directly. Tests of modal behaviour and placement create it under
 * a main window and pass an action to showAboutWhile, which runs it while the form is up. A form
 * has no child widgets until it is first shown, so child() must be called after that. The centring
 * rule is also tested alone, on plain sizes and rectangles. No test hands its form to another.
 */
#include "aboutmodalrun.h"
#include "core/about/firstshowingplace.h"
#include "widgets/about/showabout.h"
#include "widgets/about/tform2.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <cstdint>
#include <functional>

namespace {

// closes_data has one row for each value and the switch in closes has one case for each. The
// switch has no default, so a new value needs both a row and a case, or its action does nothing.
enum class CloseBy : std::uint8_t {
    OkButton,
    ReturnKey,
    EscapeOnButton,
    EscapeInMemo,
    WindowCloseRequest,
    WidgetClose
};

// Searches the whole tree below the parent by object name and type. A missing child ends the run
// through qFatal, so callers can use the result without a null check; a renamed widget stops the
// program rather than failing one test.
template <typename T> T *child(const QWidget &parent, const char *name)
{
    auto *found = parent.findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace

// Qt Test runs the private slots in the order declared here. A slot ending in _data is not a test
// itself: it fills the table for the slot of the same name, which then runs once per row.
class TestTForm2 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void memoHoldsTheHelpText();
    void design();
    void scaledByDensity_data();
    void scaledByDensity();
    void accessibleTexts();
    void memoAnswersWithinItsText();
    void closes_data();
    void closes();
    void mainWindowTakesNoInputWhileShown();
    void firstShowingCentredOnScreen();
    void laterShowingsKeepThePlace();
    void firstShowingPlaceStaysOnScreen_data();
    void firstShowingPlaceStaysOnScreen();
};

void TestTForm2::memoHoldsTheHelpText()
{
    TForm2 form(96);
    form.show();
    // split keeps empty parts, so the four blank lines count towards the 21 and must stand in the
    // expected list as empty strings.
    const QStringList lines = child<QPlainTextEdit>(form, "Memo1")->toPlainText().split(u'\n');
    // The count is checked before the contents, so a lost or extra line is reported as such. The
    // comparison that follows is exact, down to spelling and line breaks.
    QCOMPARE(lines.size(), 21);
    const QStringList expected = {
        QStringLiteral("Dayglass for Windows 95 version 1.41"),
        QString(),
        QStringLiteral("This is a 32 bit at-a-glance calendar program for Windows 95. Select"),
        QStringLiteral("any month by clicking its tab. Use the spin button to change the"),
        QStringLiteral("year. This calendar also features a built-in clock."),
        QString(),
        QStringLiteral("A pop-up menu is available by placing the mouse cursor over the"),
        QStringLiteral("calendar and pressing the right-hand mouse button. New features"),
        QStringLiteral("have been added to this version. \"Save Settings on Exit\" and"),
        QStringLiteral("\"Save Settings Now\" allow the calendar to \"remember\" its last"),
        QStringLiteral("position and size since the last time it was activated. Now you"),
        QStringLiteral("can resize and repostion the calendar any way you like, and those"),
        QStringLiteral("settings will be saved."),
        QString(),
        QStringLiteral("\"Page Mode\" is a feature that hides the monthly calendar and shows"),
        QStringLiteral("a daily calendar instead. In Page Mode, only the day of the month"),
        QStringLiteral("and day of the week are displayed. The setting of Page Mode is also"),
        QStringLiteral("saved if \"Save Settings on Exit\" is enabled."),
        QString(),
        QStringLiteral("To install Dayglass, simply copy it to a directory of your"),
        QStringLiteral("choosing and double-click on its icon."),
    };
    QCOMPARE(lines, expected);
}

void TestTForm2::design()
{
    TForm2 form(96);
    // Created hidden at start-up, it builds its contents only when first shown.
    QVERIFY(!form.findChild<QWidget *>());
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("About Dayglass"));
    QCOMPARE(child<QLabel>(form, "Panel1")->text(), QStringLiteral("Dayglass v1.41"));
    QCOMPARE(child<QLabel>(form, "Panel2")->text(), QStringLiteral("September 4, 1996"));
    const auto *ok = child<QPushButton>(form, "Button1");
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QVERIFY(ok->isDefault());

    const auto *memo = child<QPlainTextEdit>(form, "Memo1");
    QVERIFY(memo->isReadOnly());
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(memo->parentWidget(), child<QFrame>(form, "Panel5"));
    // The memo's background is the form's button colour rather than the usual base colour of a
    // text field.
    QCOMPARE(memo->palette().color(QPalette::Base), form.palette().color(QPalette::Button));

    // The form has to outlive its closing, because the same object is shown again; closes and
    // laterShowingsKeepThePlace depend on this.
    QVERIFY(!form.testAttribute(Qt::WA_DeleteOnClose));
}

void TestTForm2::scaledByDensity_data()
{
    // Qt Test requires each value in a row to have exactly its column's type, which is why the
    // rows give 96.0 and not 96 for the density.
    QTest::addColumn<qreal>("logicalDpi");
    QTest::addColumn<int>("fontPixels");
    QTest::addColumn<int>("textHeight");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QRect>("button1");
    QTest::addColumn<QRect>("panel2");
    QTest::addColumn<QRect>("panel5");
    QTest::addColumn<QRect>("memo1");
    // The design is 449 x 309 at 120 dpi, where the 13 px window font (Liberation Sans, what
    // Arial resolves to here) is 15 px high. Scaled by the density it is 10 px and 11 high at
    // 96 dpi, 21 px and 23 high at 192 dpi, so every design value is scaled by 11/15 and 23/15.
    // Panel5 keeps its bottom on the client's bottom: its top is the client height less its
    // scaled 193.
    QTest::newRow("96 dpi: 11/15")
        << 96.0 << 10 << 11 << QSize(329, 227) << QRect(258, 6, 65, 24) << QRect(6, 23, 171, 15)
        << QRect(0, 85, 329, 142) << QRect(2, 2, 327, 139);
    // Results are rounded to the nearest pixel. The font is 13 x 192/120 = 20.8, so 21. The client
    // is 449 x 23/15 = 688.5 by 309 x 23/15 = 473.8, so 688 x 474. Panel5 is 193 x 23/15 = 295.9,
    // so 296 high, and its top is 474 - 296 = 178.
    QTest::newRow("192 dpi: 23/15")
        << 192.0 << 21 << 23 << QSize(688, 474) << QRect(540, 12, 136, 51) << QRect(12, 49, 357, 32)
        << QRect(0, 178, 688, 296) << QRect(5, 5, 684, 291);
}

void TestTForm2::scaledByDensity()
{
    QFETCH(qreal, logicalDpi);
    QFETCH(int, fontPixels);
    QFETCH(int, textHeight);
    QFETCH(QSize, client);
    QFETCH(QRect, button1);
    QFETCH(QRect, panel2);
    QFETCH(QRect, panel5);
    QFETCH(QRect, memo1);
    TForm2 form(logicalDpi);
    form.show();

    QCOMPARE(form.font().pixelSize(), fontPixels);
    // The scale follows from this measure; another font gives other numbers below.
    QCOMPARE(QFontMetrics(form.font()).height(), textHeight);
    QCOMPARE(form.size(), client);
    QCOMPARE(form.minimumSize(), client); // not sizeable
    QCOMPARE(form.maximumSize(), client);
    QCOMPARE(child<QPushButton>(form, "Button1")->geometry(), button1);
    QCOMPARE(child<QLabel>(form, "Panel2")->geometry(), panel2);
    QCOMPARE(child<QFrame>(form, "Panel5")->geometry(), panel5);
    const auto *memo = child<QPlainTextEdit>(form, "Memo1");
    QCOMPARE(memo->geometry(), memo1);
    QCOMPARE(memo->font().pixelSize(), fontPixels);
}

void TestTForm2::accessibleTexts()
{
    TForm2 form(96);
    form.show();
    auto *memoWidget = child<QPlainTextEdit>(form, "Memo1");
    // Qt keeps one accessible interface per object, so this pointer can be compared with the one
    // reached through the window's children further down.
    QAccessibleInterface *memo = QAccessible::queryAccessibleInterface(memoWidget);
    QVERIFY(memo);
    QCOMPARE(memo->role(), QAccessible::EditableText);
    QVERIFY(memo->state().readOnly);
    QCOMPARE(memo->text(QAccessible::Value), memoWidget->toPlainText());

    // In reading order, as flat review meets them: the caption panels, OK, then the memo's panel,
    // a panel to screen readers and no window frame.
    QAccessibleInterface *window
        = QAccessible::queryAccessibleInterface(const_cast<TForm2 *>(&form));
    // Only the names of the window's direct children are collected. The fourth is empty because
    // the panel around the memo has no name; the memo is found one level deeper, as that panel's
    // first child.
    QStringList order;
    for (int index = 0; index < window->childCount(); ++index)
        order << window->child(index)->text(QAccessible::Name);
    QCOMPARE(order, QStringList({"Dayglass v1.41", "September 4, 1996", "OK", ""}));
    QCOMPARE(window->child(3)->role(), QAccessible::Pane);
    QCOMPARE(window->child(3)->child(0), memo);

    for (const char *name : {"Panel1", "Panel2"}) {
        auto *panelWidget = child<QLabel>(form, name);
        QAccessibleInterface *panel = QAccessible::queryAccessibleInterface(panelWidget);
        QVERIFY(panel);
        QCOMPARE(panel->role(), QAccessible::StaticText);
        QCOMPARE(panel->text(QAccessible::Name), panelWidget->text());
    }
}

void TestTForm2::memoAnswersWithinItsText()
{
    TForm2 form(96);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // From here on, a warning that mentions QTextCursor fails the test. It covers the queries at
    // and past the end of the text below, where a cursor could be sent to a position that doesn't
    // exist.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QTextCursor")));
    QAccessibleInterface *memo
        = QAccessible::queryAccessibleInterface(child<QPlainTextEdit>(form, "Memo1"));
    QAccessibleTextInterface *text = memo->textInterface();
    QVERIFY(text);
    const int count = text->characterCount();
    QCOMPARE(count, child<QPlainTextEdit>(form, "Memo1")->toPlainText().size());

    // Line by line as a screen reader's flat review reads it, with each line's extents asked the
    // way the AT-SPI bridge asks them: every character up to and including the line's end.
    int start = 0;
    int end = 0;
    QStringList lines;
    // Each call writes the line's bounds into start and end, and end becomes the next offset. The
    // first line has 36 characters and a newline, so it spans 0 to 37, and the blank line after it
    // spans 37 to 38. The check that end is greater than start also stops the loop from running
    // forever on an empty range.
    for (int offset = 0; offset < count; offset = end) {
        lines << text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        QCOMPARE(start, offset);
        QVERIFY(end > start);
        QRect extents;
        // The range includes end itself, which belongs to the next line or, on the last line,
        // equals count. A blank line consists of its newline alone and may therefore have no
        // visible extent.
        for (int at = start; at <= end; ++at)
            extents |= text->characterRect(at);
        QVERIFY(extents.isValid() || lines.last() == QStringLiteral("\n"));
    }
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines.first(), QStringLiteral("Dayglass for Windows 95 version 1.41\n"));
    QCOMPARE(lines.at(1), QStringLiteral("\n"));
    QCOMPARE(lines.last(), QStringLiteral("choosing and double-click on its icon."));
    // The position just past the last character is a legal question: it has no rectangle and no
    // text of its own, but still belongs to the last line. Before the first line there is nothing,
    // so that answer is empty.
    QVERIFY(!text->characterRect(count).isValid());
    QCOMPARE(text->text(count, count + 1), QString());
    QCOMPARE(text->textAtOffset(count, QAccessible::LineBoundary, &start, &end), lines.last());
    QCOMPARE(
        text->textAfterOffset(0, QAccessible::LineBoundary, &start, &end), QStringLiteral("\n"));
    QCOMPARE(text->textBeforeOffset(0, QAccessible::LineBoundary, &start, &end), QString());
    QCOMPARE(memo->childCount(), 0);
}

void TestTForm2::closes_data()
{
    QTest::addColumn<CloseBy>("closeBy");
    QTest::newRow("OK clicked") << CloseBy::OkButton;
    QTest::newRow("Return presses the default OK") << CloseBy::ReturnKey;
    QTest::newRow("Escape on the OK button") << CloseBy::EscapeOnButton;
    QTest::newRow("Escape in the memo") << CloseBy::EscapeInMemo;
    // What the title-bar button and Alt+F4 deliver: the platform's close request.
    QTest::newRow("window close request") << CloseBy::WindowCloseRequest;
    QTest::newRow("QWidget::close") << CloseBy::WidgetClose;
}

void TestTForm2::closes()
{
    QFETCH(CloseBy, closeBy);
    QWidget mainWindow;
    // The main window owns the form and deletes it at the end of the test. The QPointer turns null
    // if the form is deleted earlier, which is what the checks after closing look for.
    QPointer<TForm2> form = new TForm2(96, &mainWindow);

    const ModalRun run = showAboutWhile(*form, [&] {
        // The children are looked up inside the action, since they don't exist before the form is
        // shown.
        auto *ok = child<QPushButton>(*form, "Button1");
        auto *memo = child<QPlainTextEdit>(*form, "Memo1");
        switch (closeBy) {
        case CloseBy::OkButton:
            QTest::mouseClick(ok, Qt::LeftButton);
            break;
        // A failed QTRY_VERIFY returns from the action only, not from the test, so the checks
        // after showAboutWhile still run and report too.
        case CloseBy::ReturnKey:
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Return);
            // The default button may animate its click.
            QTRY_VERIFY(!form->isVisible());
            break;
        case CloseBy::EscapeOnButton:
            ok->setFocus();
            QTest::keyClick(ok, Qt::Key_Escape);
            break;
        case CloseBy::EscapeInMemo:
            memo->setFocus();
            QTest::keyClick(memo, Qt::Key_Escape);
            break;
        case CloseBy::WindowCloseRequest:
            form->windowHandle()->close();
            break;
        case CloseBy::WidgetClose:
            form->close();
            break;
        }
    });

    QVERIFY(run.visible);
    QCOMPARE(run.activeModal, form.data());
    QVERIFY(run.closedByAction);
    // Carries out any deletion that closing may have put off with deleteLater. Without this, a
    // form about to be deleted would still pass the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(form);
    QVERIFY(form->isHidden());
    // 21 lines are joined by 20 newlines, so the contents are still there, once, after closing.
    QCOMPARE(child<QPlainTextEdit>(*form, "Memo1")->toPlainText().count(u'\n'), 20);
}

void TestTForm2::mainWindowTakesNoInputWhileShown()
{
    QWidget mainWindow;
    mainWindow.setGeometry(40, 40, 200, 100);
    // The probe covers the whole 200 x 100 main window, so the click at (100, 50) lands in its
    // middle unless it is blocked.
    auto *probe = new QPushButton(QStringLiteral("probe"), &mainWindow);
    probe->setGeometry(0, 0, 200, 100);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    auto *form = new TForm2(96, &mainWindow);
    int clicks = 0;
    connect(probe, &QPushButton::clicked, this, [&] { ++clicks; });
    // Through the window system, as a real click arrives, so modal blocking applies.
    const auto clickProbe = [&] {
        QTest::mouseClick(mainWindow.windowHandle(), Qt::LeftButton, {}, QPoint(100, 50));
    };

    showAboutWhile(*form, clickProbe);
    QCOMPARE(clicks, 0);

    // Repeating the same click with the form gone proves that the zero above came from modal
    // blocking and not from a click that misses.
    clickProbe();
    QCOMPARE(clicks, 1); // the probe itself works once the About window is closed
}

void TestTForm2::firstShowingCentredOnScreen()
{
    // A main window far off the screen's centre: centring on it would give another place.
    QWidget mainWindow;
    mainWindow.setGeometry(10, 10, 120, 80);
    mainWindow.show();
    auto *form = new TForm2(96, &mainWindow);
    QPoint shownAt;
    QSize frame;
    showAboutWhile(*form, [&] {
        // Both are read while the form is up, because the frame's size depends on the window
        // system. For a window, pos() is the corner of the frame, so it matches a place computed
        // from the frame's size.
        shownAt = form->pos();
        frame = form->frameGeometry().size();
    });
    QCOMPARE(shownAt, about::firstShowingPlace(frame, mainWindow.screen()->availableGeometry()));
}

void TestTForm2::laterShowingsKeepThePlace()
{
    QWidget mainWindow;
    mainWindow.setGeometry(10, 10, 120, 80);
    mainWindow.show();
    auto *form = new TForm2(96, &mainWindow);
    // An arbitrary spot that differs from a centred one, so a later showing that centres the form
    // again can't pass by chance.
    const QPoint movedTo(37, 23);
    showAboutWhile(*form, [&] {
        // As the window manager moves it when the user drags the title bar.
        form->windowHandle()->setFramePosition(movedTo);
        QTRY_COMPARE(form->pos(), movedTo);
        form->Button1Click();
    });
    // Qt centres a dialog over its parent unless told otherwise; moving the parent shows which.
    mainWindow.move(300, 200);

    // Two more showings are made, so a place that survives one reopening but is lost at the next
    // is caught as well.
    for (int showing = 2; showing <= 3; ++showing) {
        QPoint shownAt;
        showAboutWhile(*form, [&] { shownAt = form->pos(); });
        QCOMPARE(shownAt, movedTo);
    }
}

void TestTForm2::firstShowingPlaceStaysOnScreen_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");
    const QSize frame(400, 300);
    // Half the spare room goes on each side: (1000 - 400) / 2 = 300 and (800 - 300) / 2 = 250. The
    // next row adds the screen's own origin, giving 1920 + 300 and 40 + 250.
    QTest::newRow("larger screen: centred") << frame << QRect(0, 0, 1000, 800) << QPoint(300, 250);
    QTest::newRow("screen off the origin: centred on it")
        << frame << QRect(1920, 40, 1000, 800) << QPoint(2220, 290);
    QTest::newRow("same size: its corner") << frame << QRect(5, 7, 400, 300) << QPoint(5, 7);
    // The two directions are handled separately. Across, 300 - 400 leaves no room, so the place is
    // held at the left edge instead of going to -50; down, it is still centred at 250.
    QTest::newRow("narrower screen: left edge, centred vertically")
        << frame << QRect(0, 0, 300, 800) << QPoint(0, 250);
    QTest::newRow("smaller screen: top-left corner")
        << frame << QRect(100, 50, 320, 240) << QPoint(100, 50);
}

void TestTForm2::firstShowingPlaceStaysOnScreen()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    QCOMPARE(about::firstShowingPlace(frame, screen), expected);
}

// Supplies main with a QApplication, which widgets need. The moc output is included below because
// the Q_OBJECT class is defined in a source file rather than a header.
QTEST_MAIN(TestTForm2)
#include "tst_tform2.moc"
