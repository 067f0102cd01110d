#include "widgets/calendar/monthgrid.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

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
} // namespace

// The month grid as a screen reader reads it, and as it is drawn at fractional scales.
class TestMonthGrid : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readAsATable_data();
    void readAsATable();
    void tableFollowsTheDate();
    void linesOnDevicePixels_data();
    void linesOnDevicePixels();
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

QTEST_MAIN(TestMonthGrid)
#include "tst_monthgrid.moc"
