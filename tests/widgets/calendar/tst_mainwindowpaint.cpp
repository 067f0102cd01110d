#include "tform1fixture.h"
#include "widgets/calendar/monthgrid.h"
#include "widgets/calendar/statusbar.h"
#include "widgets/calendar/statusbarpanel.h"
#include "widgets/calendar/tabcontrol.h"
#include "widgets/calendar/yearspinner.h"

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTabBar>
#include <QTest>

namespace {
// A widget's place in its window.
QRect placeIn(const QWidget &window, const QWidget &widget)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

// The box around the pixels of an area that stand out from its background: the ink of a text.
QRect inkIn(const QImage &image, const QRect &area, const QColor &background)
{
    const auto distance = [&background](QColor c) {
        return qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
            + qAbs(c.blue() - background.blue());
    };
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (distance(image.pixelColor(x, y)) > 120)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Where the tab at `index` lies in the window.
QRect tabInWindow(const TForm1 &form, int index)
{
    const QTabBar &tabs = *form.TabControl1->tabBar();
    return tabs.tabRect(index).translated(tabs.mapTo(&form, QPoint(0, 0)));
}

QImage shotOf(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether the window shows the widget as the widget paints itself: nothing covers it, nothing
// is missing.
bool showsUncovered(const QImage &window, const QRect &place, QWidget &widget)
{
    // Inside its frame, whose corners show what lies behind it.
    const QRect inside = widget.rect().adjusted(2, 2, -2, -2);
    return window.copy(inside.translated(place.topLeft())) == shotOf(widget).copy(inside);
}
} // namespace

// The real main window at 96 dpi, offscreen, as the user sees it: where each part lies and what
// is painted there. Every check is relative to the window's own parts, not to pixel positions.
class TestMainWindowPaint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twelveDistinctTabsFromTheCorner();
    void everyTabDrawnWithItsFrame();
    void spinnerAboveTheGridInAnEvenPane();
    void dayNumbersInTheirCellsAndTheHeldDayHighlighted();
    void monthPanelLeftOfTheClockInTheStatusBar();
    void pageModeLabelsAtTheirDesignSizes();
    void dayPageHasTwoRings();
    void screenFollowsAMonthChange();
};

void TestMainWindowPaint::twelveDistinctTabsFromTheCorner()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    const QImage window = shotOf(form);

    // The strip starts at the window's corner, as the tab control fills the window.
    QCOMPARE(tabInWindow(form, 0).topLeft(), QPoint(0, 0));
    QList<QImage> drawn;
    for (int i = 0; i < 12; ++i) {
        const QRect tab = tabInWindow(form, i);
        QVERIFY2(window.rect().contains(tab), qPrintable(QString::number(i)));
        drawn << window.copy(tab);
        // Its caption is drawn inside it.
        const QColor background = window.pixelColor(tab.left() + 3, tab.bottom() - 2);
        const QRect caption = inkIn(window, tab.adjusted(2, 2, -2, -2), background);
        QVERIFY2(!caption.isEmpty(), qPrintable(QString::number(i)));
    }
    for (int i = 0; i < 12; ++i) {
        for (int j = i + 1; j < 12; ++j)
            QVERIFY2(drawn[i] != drawn[j], qPrintable(QStringLiteral("tabs %1, %2").arg(i).arg(j)));
    }
}

void TestMainWindowPaint::everyTabDrawnWithItsFrame()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    const QImage window = shotOf(form);
    const QColor background = form.palette().color(QPalette::Window);
    const auto outline
        = [&](QPoint at) { return inkIn(window, QRect(at, QSize(1, 1)), background); };
    for (int i = 0; i < 12; ++i) {
        const QRect tab = tabInWindow(form, i);
        const QString name = QString::number(i);
        // Its left side at half its height, and its top: the first pixel down its middle that
        // is not the window's background, as a tab that is not the current one stands lower.
        QVERIFY2(!outline(QPoint(tab.left(), tab.center().y())).isEmpty(), qPrintable(name));
        int top = tab.top();
        while (top < tab.center().y() && window.pixelColor(tab.center().x(), top) == background)
            ++top;
        QVERIFY2(!outline(QPoint(tab.center().x(), top)).isEmpty(), qPrintable(name));
    }
}

void TestMainWindowPaint::spinnerAboveTheGridInAnEvenPane()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    const QRect pane = placeIn(form, *form.TabControl1);
    const QRect client = placeIn(form, *form.TabControl1->clientArea());
    const QRect panel = placeIn(form, *form.Panel1);
    const QRect spinner = placeIn(form, *form.SpinEdit1);
    const QRect grid = placeIn(form, *form.Calendar1);
    const QImage window = shotOf(form);

    QVERIFY(!spinner.isEmpty());
    QVERIFY(panel.contains(spinner));
    QVERIFY(client.contains(panel));
    QVERIFY(client.contains(grid));
    QVERIFY(panel.bottom() < grid.top());
    QVERIFY(showsUncovered(window, spinner, *form.SpinEdit1));

    // The pane keeps the same design margin to the left of, to the right of and below the grid
    // as the spinner keeps inside its panel.
    const int margin = spinner.left() - panel.left();
    QVERIFY(margin > 0);
    QCOMPARE(spinner.top() - panel.top(), margin);
    QCOMPARE(panel.left(), grid.left());
    QCOMPARE(grid.left() - pane.left(), margin);
    QCOMPARE(pane.right() - grid.right(), margin);
    QCOMPARE(pane.bottom() - grid.bottom(), margin);

    // In that margin the pane's frame is drawn: it stands out from the plain background beside
    // the last tab.
    const QRect lastTab = tabInWindow(form, 11);
    const QColor background = window.pixelColor(lastTab.right() + 10, lastTab.center().y());
    QVERIFY(window.pixelColor(pane.left(), grid.center().y()) != background);
}

void TestMainWindowPaint::dayNumbersInTheirCellsAndTheHeldDayHighlighted()
{
    // 15 January 2024, a Monday: the month starts in the second column, and the held day is in
    // the third week's Monday column.
    TForm1Fixture fixture(QDateTime(QDate(2024, 1, 15), QTime(9, 0)));
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    const QImage window = shotOf(form);
    const QRect grid = placeIn(form, *form.Calendar1);
    const QPalette &palette = form.Calendar1->palette();
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    QVERIFY(highlight != base);

    // Seven equal columns and seven equal rows fill the grid; the first row holds the headings.
    const auto cell = [&grid](int row, int column) {
        return QRect(
            QPoint(grid.left() + column * grid.width() / 7, grid.top() + row * grid.height() / 7),
            QPoint(grid.left() + (column + 1) * grid.width() / 7 - 1,
                grid.top() + (row + 1) * grid.height() / 7 - 1));
    };
    const int firstColumn = 1;
    for (int day = 1; day <= 31; ++day) {
        const int index = firstColumn + day - 1;
        const QRect box = cell(1 + index / 7, index % 7);
        const QRect inside = box.adjusted(3, 3, -3, -3);
        const QColor background = window.pixelColor(inside.topLeft());
        QCOMPARE(background, day == 15 ? highlight : base);
        const QRect ink = inkIn(window, inside, background);
        const QByteArray name = QByteArray::number(day);
        QVERIFY2(!ink.isEmpty(), name);
        // Clear of the cell's edges, and centred in it.
        QVERIFY2(inside.adjusted(1, 1, -1, -1).contains(ink), name);
        QVERIFY2(qAbs(ink.center().x() - box.center().x()) <= 2, name);
        QVERIFY2(qAbs(ink.center().y() - box.center().y()) <= 3, name);
    }
    // Sunday 31 December, before the month, is blank.
    const QRect before = cell(1, 0).adjusted(3, 3, -3, -3);
    QVERIFY(inkIn(window, before, base).isEmpty());
    // Every weekday heading is drawn in its column.
    for (int column = 0; column < 7; ++column) {
        const QRect box = cell(0, column);
        const QRect ink = inkIn(window, box.adjusted(3, 3, -3, -3), base);
        const QByteArray name = "heading " + QByteArray::number(column);
        QVERIFY2(!ink.isEmpty(), name);
        QVERIFY2(qAbs(ink.center().x() - box.center().x()) <= 2, name);
    }
}

void TestMainWindowPaint::monthPanelLeftOfTheClockInTheStatusBar()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    StatusBarPanel *month = nullptr;
    StatusBarPanel *clock = nullptr;
    for (StatusBarPanel *panel : form.StatusBar1->findChildren<StatusBarPanel *>()) {
        if (panel->text() == QStringLiteral("January"))
            month = panel;
        else if (panel->text() == QStringLiteral("1:05:09 PM"))
            clock = panel;
    }
    QVERIFY(month && clock);
    const QRect bar = placeIn(form, *form.StatusBar1);
    const QRect monthPlace = placeIn(form, *month);
    const QRect clockPlace = placeIn(form, *clock);
    QVERIFY(bar.contains(monthPlace));
    QVERIFY(bar.contains(clockPlace));
    QVERIFY(monthPlace.right() < clockPlace.left());
    // Right under the tab control, along the window's whole bottom edge.
    QCOMPARE(bar.top(), placeIn(form, *form.TabControl1).bottom() + 1);
    QCOMPARE(bar.left(), 0);
    QCOMPARE(bar.width(), form.width());
    QCOMPARE(bar.bottom(), form.height() - 1);

    const QImage window = shotOf(form);
    for (StatusBarPanel *panel : {month, clock}) {
        const QRect place = placeIn(form, *panel);
        QVERIFY(showsUncovered(window, place, *panel));
        const QRect text = panel->contentsRect().translated(place.topLeft());
        QVERIFY(!inkIn(window, text, panel->palette().color(QPalette::Window)).isEmpty());
    }
}

void TestMainWindowPaint::pageModeLabelsAtTheirDesignSizes()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    form.PageMode1->trigger();
    const QImage window = shotOf(form);
    const QRect page = placeIn(form, *form.Panel2);
    const QColor background = window.pixelColor(page.center());

    // Each label's text as it looks in Arial 20 pixels high at the design's 120 dpi.
    QFont designFont(QStringLiteral("Arial"));
    designFont.setPixelSize(qRound(20 * form.logicalDpiY() / 120.0));
    const auto designInk = [&designFont, &background](const QString &text) {
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(background);
        QPainter painter(&image);
        painter.setFont(designFont);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, text);
        painter.end();
        return inkIn(image, image.rect(), background);
    };

    for (QLabel *label : {form.Label1, form.Label2}) {
        const QRect ink = inkIn(window, placeIn(form, *label), background);
        const QRect design = designInk(label->text());
        const QByteArray name = QStringLiteral("%1: ink %2x%3, the design's %4x%5")
                                    .arg(label->objectName())
                                    .arg(ink.width())
                                    .arg(ink.height())
                                    .arg(design.width())
                                    .arg(design.height())
                                    .toLatin1();
        QVERIFY2(page.contains(ink), name);
        QVERIFY2(qAbs(ink.center().x() - page.center().x()) <= 2, name);
        // The window's measured digit height may round the label's font a pixel either way,
        // which is a pixel or two of height and about a sixteenth of the width.
        QVERIFY2(qAbs(ink.height() - design.height()) <= 2, name);
        QVERIFY2(qAbs(ink.width() - design.width()) <= qMax(3, design.width() / 12), name);
    }
    // The day number at the top of the page, the weekday at its bottom.
    QVERIFY(placeIn(form, *form.Label1).bottom() < page.center().y());
    QVERIFY(placeIn(form, *form.Label2).top() > page.center().y());
}

// What the screen shows after a month change, against the window painted afresh: the grid is
// redrawn, and the month's name leaves nothing of the one before. "May" is narrower than "June",
// so a repaint that treats the centred name as left-aligned leaves the old one's right edge.
void TestMainWindowPaint::dayPageHasTwoRings()
{
    TForm1Fixture fixture;
    TForm1 &form = *fixture.form;
    form.Panel2->show();
    QVERIFY(fixture.showExposed());
    // A lowered outer ring (shadow at the top and left, light at the bottom and right) around a
    // raised inner one (the other way round).
    const QImage page = form.Panel2->grab().toImage();
    const QColor dark = form.Panel2->palette().color(QPalette::Dark);
    const QColor light = form.Panel2->palette().color(QPalette::Light);
    const int middleX = page.width() / 2;
    const int middleY = page.height() / 2;
    const int right = page.width() - 1;
    const int bottom = page.height() - 1;
    const struct
    {
        const char *ring;
        QPoint point;
        QColor color;
    } samples[] = {
        {"outer left", {0, middleY}, dark},
        {"outer top", {middleX, 0}, dark},
        {"outer right", {right, middleY}, light},
        {"outer bottom", {middleX, bottom}, light},
        {"inner left", {1, middleY}, light},
        {"inner top", {middleX, 1}, light},
        {"inner right", {right - 1, middleY}, dark},
        {"inner bottom", {middleX, bottom - 1}, dark},
    };
    for (const auto &sample : samples) {
        const QColor seen = page.pixelColor(sample.point);
        const QString said = QStringLiteral("%1: %2, not %3")
                                 .arg(QLatin1String(sample.ring), seen.name(), sample.color.name());
        QVERIFY2(seen.rgb() == sample.color.rgb(), qPrintable(said));
    }
}

void TestMainWindowPaint::screenFollowsAMonthChange()
{
    TForm1Fixture fixture(QDateTime(QDate(2024, 5, 15), QTime(9, 0)));
    TForm1 &form = *fixture.form;
    QVERIFY(fixture.showExposed());
    const auto onScreen = [&form] {
        return form.screen()
            ->grabWindow(form.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QTRY_VERIFY(onScreen() == shotOf(form));

    QTabBar *tabs = form.TabControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(5).center());
    QCOMPARE(form.Calendar1->date(), calendar::CalendarDate(2024, 6, 15));
    QTRY_VERIFY(onScreen() == shotOf(form));
}

QTEST_MAIN(TestMainWindowPaint)
#include "tst_mainwindowpaint.moc"
