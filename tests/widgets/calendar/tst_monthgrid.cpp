#include "widgets/calendar/monthgrid.h"
#include "widgets/calendar/monthgridaccessible.h"

#include <QAccessible>
#include <QImage>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
const QLocale english(QLocale::English, QLocale::UnitedStates);

// The grid's own colours, so that a pixel of a line is told apart from everything else.
const QColor lineColour(128, 128, 128);

void usePlainColours(QWidget &widget)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Mid, lineColour);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Highlight, Qt::blue);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    widget.setPalette(palette);
}

// Widths of the runs of line pixels along one row or one column of the picture.
QList<int> lineRuns(const QImage &image, QPoint start, QPoint step)
{
    QList<int> runs;
    int run = 0;
    for (QPoint at = start; image.rect().contains(at); at += step) {
        if (image.pixelColor(at) == lineColour) {
            ++run;
        } else if (run > 0) {
            runs << run;
            run = 0;
        }
    }
    if (run > 0)
        runs << run;
    return runs;
}

// Contrast by relative luminance (sRGB), worked out here from its definition.
double luminance(const QColor &colour)
{
    double sum = 0;
    const double weights[] = {0.2126, 0.7152, 0.0722};
    const int channels[] = {colour.red(), colour.green(), colour.blue()};
    for (int index = 0; index < 3; ++index) {
        const double c = channels[index] / 255.0;
        sum += weights[index] * (c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92);
    }
    return sum;
}

double contrast(const QColor &one, const QColor &other)
{
    const double first = luminance(one);
    const double second = luminance(other);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QPalette paletteOf(const QList<QPair<QPalette::ColorRole, QColor>> &roles)
{
    QPalette palette;
    for (const auto &[role, colour] : roles)
        palette.setColor(role, colour);
    return palette;
}

// The grid drawn without font smoothing, so that a text's pixels are its colour itself.
QImage renderedPlain(MonthGrid &grid)
{
    QFont plain = grid.font();
    plain.setStyleStrategy(QFont::NoAntialias);
    grid.setFont(plain);
    QImage picture(grid.size(), QImage::Format_RGB32);
    grid.render(&picture);
    return picture;
}

// How many pixels of the rectangle have exactly this colour.
int pixelsOf(const QImage &image, const QRect &area, const QColor &colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x)
            count += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return count;
}
} // namespace

// The month grid as a screen reader reads it, and as it is drawn at fractional scales.
class TestMonthGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { installMonthGridAccessibleFactory(); }
    void readAsATable_data();
    void readAsATable();
    void tableFollowsTheDate();
    void linesOnDevicePixels_data();
    void linesOnDevicePixels();
    void standsOutInEveryTheme_data();
    void standsOutInEveryTheme();
    void headingsInTheTextColour();
};

void TestMonthGrid::readAsATable_data()
{
    QTest::addColumn<QDate>("held");
    QTest::addColumn<int>("weeks");
    QTest::newRow("February of a leap year from a Thursday") << QDate(2024, 2, 29) << 5;
    QTest::newRow("February of four whole weeks") << QDate(2026, 2, 1) << 4;
    QTest::newRow("March in six weeks") << QDate(2024, 3, 31) << 6;
    QTest::newRow("the first day of the range") << QDate(1800, 1, 1) << 5;
    QTest::newRow("the last day of the range") << QDate(3000, 12, 31) << 5;
}

void TestMonthGrid::readAsATable()
{
    QFETCH(QDate, held);
    QFETCH(int, weeks);
    MonthGrid grid(calendar::CalendarDate::fromDate(held), english);
    grid.resize(441, 221);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->text(QAccessible::Name), english.toString(held, QLocale::LongFormat));
    QAccessibleTableInterface *cells = table->tableInterface();
    QCOMPARE(cells->columnCount(), 7);
    QCOMPARE(cells->rowCount(), weeks);

    const QStringList headings = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    // Qt numbers the weekdays Monday = 1 ... Sunday = 7; the weeks start on Sunday.
    const QDate first(held.year(), held.month(), 1);
    const QDate firstSunday = first.addDays(-(first.dayOfWeek() % 7));
    for (int week = 0; week < weeks; ++week) {
        for (int column = 0; column < 7; ++column) {
            const QDate date = firstSunday.addDays(week * 7 + column);
            const bool inMonth = date.month() == held.month();
            QAccessibleInterface *cell = cells->cellAt(week, column);
            QVERIFY(cell && cell->tableCellInterface());
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(cell->text(QAccessible::Name), inMonth ? QString::number(date.day()) : "");
            QCOMPARE(cell->text(QAccessible::Description),
                inMonth ? english.toString(date, QLocale::LongFormat) : "");
            QCOMPARE(cell->state().selected, date == held);
            QCOMPARE(cell->tableCellInterface()->isSelected(), date == held);
            const QList<QAccessibleInterface *> header
                = cell->tableCellInterface()->columnHeaderCells();
            QCOMPARE(header.size(), 1);
            QCOMPARE(header.first()->text(QAccessible::Name), headings[column]);
            QCOMPARE(header.first()->role(), QAccessible::ColumnHeader);
            // The same object each time it is asked for, and found among the children.
            QCOMPARE(cells->cellAt(week, column), cell);
            QCOMPARE(table->indexOfChild(cell), 7 + week * 7 + column);
        }
    }
    QCOMPARE(table->childCount(), 7 + weeks * 7);
    QCOMPARE(cells->selectedCells().size(), 1);
    QCOMPARE(cells->selectedCells().first()->text(QAccessible::Name), QString::number(held.day()));
    QVERIFY(!cells->cellAt(weeks, 0));
}

void TestMonthGrid::tableFollowsTheDate()
{
    MonthGrid grid(calendar::CalendarDate(2024, 3, 31), english);
    QAccessibleTableInterface *cells
        = QAccessible::queryAccessibleInterface(&grid)->tableInterface();
    QAccessibleInterface *lastWeek = cells->cellAt(5, 0);
    QCOMPARE(lastWeek->text(QAccessible::Name), "31");

    grid.setDate(calendar::CalendarDate(2026, 2, 14));
    QCOMPARE(cells->rowCount(), 4);
    QVERIFY(!lastWeek->isValid());
    QCOMPARE(cells->cellAt(1, 6)->text(QAccessible::Name), "14");
    QVERIFY(cells->cellAt(1, 6)->state().selected);
    QCOMPARE(QAccessible::queryAccessibleInterface(&grid)->text(QAccessible::Name),
        "Saturday, February 14, 2026");
}

void TestMonthGrid::linesOnDevicePixels_data()
{
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("lineWidth");
    QTest::newRow("1") << 1.0 << 1;
    QTest::newRow("1.25") << 1.25 << 1;
    QTest::newRow("1.5") << 1.5 << 1;
    QTest::newRow("2") << 2.0 << 2;
}

void TestMonthGrid::linesOnDevicePixels()
{
    QFETCH(qreal, scale);
    QFETCH(int, lineWidth);
    // At an odd place in its window, as in the main window, so the offset is fractional too.
    QWidget window;
    window.resize(449, 285);
    MonthGrid grid(calendar::CalendarDate(2024, 2, 28), english, &window);
    grid.setGeometry(3, 61, 441, 221);
    usePlainColours(grid);

    QImage picture(window.size() * scale, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(Qt::white);
    window.render(&picture);

    // Along the top of the second week, just under its line, where no text is; and down the
    // left of the second column.
    const int y = qRound((61 + grid.cellRect(2, 0).top()) * scale) + 2;
    const QList<int> vertical = lineRuns(picture, QPoint(0, y), QPoint(1, 0));
    QCOMPARE(vertical, QList<int>(6, lineWidth));
    const int x = qRound((3 + grid.cellRect(0, 1).left()) * scale) + lineWidth + 1;
    const QList<int> horizontal = lineRuns(picture, QPoint(x, 0), QPoint(0, 1));
    QCOMPARE(horizontal, QList<int>(6, lineWidth));
}

void TestMonthGrid::standsOutInEveryTheme_data()
{
    // A style's palette as QT_STYLE_OVERRIDE gives it, or a palette sampled from a desktop.
    QTest::addColumn<QString>("style");
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("highContrast");
    // The stock light look, kept as it is: its lines' colour, where the row checks it.
    QTest::addColumn<QColor>("keptLines");

    QTest::newRow("Fusion light") << "Fusion" << QPalette() << false << QColor(0xb8, 0xb8, 0xb8);
    QTest::newRow("Adwaita-HighContrast")
        << "Adwaita-HighContrast" << QPalette() << true << QColor();
    QTest::newRow("Adwaita-HighContrastInverse")
        << "Adwaita-HighContrastInverse" << QPalette() << true << QColor();
    QTest::newRow("Adwaita-Dark") << "Adwaita-Dark" << QPalette() << false << QColor();
    // Qt 6.4's Fusion colours for a dark desktop, as QT_QPA_PLATFORMTHEME=gtk3 with
    // GTK_THEME=Adwaita:dark gives them (sampled from that platform theme).
    QTest::newRow("Fusion dark (gtk3 Adwaita:dark)")
        << QString()
        << paletteOf({{QPalette::Window, QColor(0x32, 0x32, 0x32)},
               {QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0)},
               {QPalette::Base, QColor(0x24, 0x24, 0x24)},
               {QPalette::Text, QColor(0xf0, 0xf0, 0xf0)},
               {QPalette::Mid, QColor(0x26, 0x26, 0x26)},
               {QPalette::Highlight, QColor(0x30, 0x8c, 0xc6)},
               {QPalette::HighlightedText, QColor(0xf0, 0xf0, 0xf0)}})
        << false << QColor();
}

void TestMonthGrid::standsOutInEveryTheme()
{
    QFETCH(QString, style);
    QFETCH(QPalette, palette);
    QFETCH(bool, highContrast);
    QFETCH(QColor, keptLines);
    if (!style.isEmpty()) {
        const std::unique_ptr<QStyle> made(QStyleFactory::create(style));
        QVERIFY2(made, qPrintable(style + " is not installed (Debian's adwaita-qt6)"));
        palette = made->standardPalette();
    }

    // The 28th, a Wednesday in the fifth week; the week before it starts on the 18th.
    MonthGrid grid(calendar::CalendarDate(2024, 2, 28), english);
    grid.resize(441, 221);
    grid.setPalette(palette);
    const QImage picture = renderedPlain(grid);

    // February 2024 starts on a Thursday: the first week's Sunday cell is blank.
    const QColor cell = picture.pixelColor(grid.cellRect(1, 0).center());
    const QRect held = grid.dayCellRect(28);
    const QColor lines = picture.pixelColor(held.left(), held.center().y());
    // Just inside the held cell's line: the mark, or the ring around it.
    const QColor mark = picture.pixelColor(held.left() + 1, held.center().y());
    const double needed = highContrast ? 3.0 : 1.98;
    const auto described = [&cell](const char *what, const QColor &colour) {
        return QStringLiteral("%1 %2 on %3: %4:1")
            .arg(QLatin1String(what), colour.name(), cell.name())
            .arg(contrast(colour, cell), 0, 'f', 2);
    };
    QVERIFY2(contrast(lines, cell) >= needed, qPrintable(described("lines", lines)));
    QVERIFY2(contrast(mark, cell) >= needed, qPrintable(described("mark", mark)));
    qInfo("lines %s %.2f:1, held day %s %.2f:1 on %s", qPrintable(lines.name()),
        contrast(lines, cell), qPrintable(mark.name()), contrast(mark, cell),
        qPrintable(cell.name()));
    // Where the mark is a ring, it runs round all four sides of the held cell.
    if (mark != palette.color(QPalette::Highlight)) {
        QCOMPARE(picture.pixelColor(held.center().x(), held.top() + 1), mark);
        QCOMPARE(picture.pixelColor(held.right() - 1, held.center().y()), mark);
        QCOMPARE(picture.pixelColor(held.center().x(), held.bottom() - 1), mark);
    }
    if (keptLines.isValid()) {
        QCOMPARE(lines, keptLines);
        QCOMPARE(mark, palette.color(QPalette::Highlight));
    }

    // The numbers keep the palette's own text colours, so its text contrast.
    QCOMPARE(cell, palette.color(QPalette::Base));
    QVERIFY(pixelsOf(picture, grid.dayCellRect(18), palette.color(QPalette::Text)) > 0);
    QVERIFY(pixelsOf(picture, held, palette.color(QPalette::HighlightedText)) > 0);
}

void TestMonthGrid::headingsInTheTextColour()
{
    // The window's text colour set apart from the grid's, so that a heading drawn in any colour
    // but the grid's text colour shows.
    MonthGrid grid(calendar::CalendarDate(2024, 2, 28), english);
    grid.resize(441, 221);
    usePlainColours(grid);
    QPalette palette = grid.palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    grid.setPalette(palette);
    const QImage picture = renderedPlain(grid);

    for (int column = 0; column < 7; ++column) {
        // Clear of the line on the cell's left.
        const QRect heading = grid.cellRect(0, column).adjusted(1, 0, 0, 0);
        const int text = pixelsOf(picture, heading, Qt::black);
        const int background = pixelsOf(picture, heading, Qt::white);
        QVERIFY2(text > 0, qPrintable(grid.heading(column)));
        QCOMPARE(text + background, heading.width() * heading.height());
    }
}

QTEST_MAIN(TestMonthGrid)
#include "tst_monthgrid.moc"
