/*
 * Presents the month grid to screen readers as a table with a row of headings and a cell for each
 * place in the held month's weeks. The table makes cells on demand, registers them with Qt and
 * keeps their ids, while each cell goes back to the grid for its text, place and state. Cells find
 * their table again through Qt's interface lookup on the grid. Weeks count from 0 here, with -1
 * for the headings, so a week is one less than its row in the grid's own geometry.
 */
#include "widgets/calendar/monthgridaccessible.h"

#include "widgets/accessiblefactory.h"
#include "widgets/calendar/monthgrid.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// A weekday heading (week -1) or a day cell. Cells hold only their place: what they say is read
// from the grid each time, so they stay right when the grid moves to another month.
class MonthGridCell final : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    MonthGridCell(MonthGrid *grid, int week, int column)
        : m_grid(grid)
        , m_week(week)
        , m_column(column)
    { }

    bool isHeading() const { return m_week < 0; }

    // A kept cell can outlast its week: one in week 5 is invalid while the month has five weeks
    // and valid again in a month with six. Headings, at week -1, are valid as long as the grid
    // exists.
    bool isValid() const override { return m_grid && m_week < m_grid->weekCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override
    {
        // With no object of its own, a cell can only reach a window through its table.
        const QAccessibleInterface *grid = table();
        return grid ? grid->window() : nullptr;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return table(); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }

    QString text(QAccessible::Text kind) const override
    {
        // Comes before any use of m_grid below, which is null once the grid is destroyed.
        if (!isValid())
            return QString();
        if (isHeading())
            return kind == QAccessible::Name ? m_grid->heading(m_column) : QString();
        const int day = m_grid->dayAt(m_week, m_column);
        // Places before the 1st or after the last day stay in the table, so that rows keep seven
        // cells, but have no text.
        if (day == 0)
            return QString();
        if (kind == QAccessible::Name)
            return QString::number(day);
        return kind == QAccessible::Description ? m_grid->longDateOf(day) : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }

    QRect rect() const override
    {
        if (!isValid())
            return QRect();
        // The grid's row 0 is the headings, so week 0 lies in row 1. The result is in screen
        // coordinates, as childAt of the table expects.
        const QRect cell = m_grid->cellRect(m_week + 1, m_column);
        return QRect(m_grid->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override
    {
        return isHeading() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.disabled = !m_grid->isEnabled();
        state.invisible = !m_grid->isVisible();
        // Blank places are not days and so are not offered as selectable.
        if (!isHeading() && m_grid->dayAt(m_week, m_column) != 0) {
            state.selectable = true;
            state.selected = isSelected();
        }
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // Headings do not offer the cell interface, so their row index of -1 is not handed out as
        // a table position.
        if (type == QAccessible::TableCellInterface && !isHeading())
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    bool isSelected() const override
    {
        // isValid goes first because it also guards the null grid. A blank place gives day 0,
        // which no held date has.
        return isValid() && !isHeading() && m_grid->dayAt(m_week, m_column) == m_grid->date().day();
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_week; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override
    {
        // Looked up each time instead of stored, so a cell keeps no pointer to a table that may be
        // gone.
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid.data()) : nullptr;
    }

private:
    QPointer<MonthGrid> m_grid;
    int m_week;
    int m_column;
};

class MonthGridAccessible final : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit MonthGridAccessible(MonthGrid *grid)
        : QAccessibleWidget(grid, QAccessible::Table)
    { }

    ~MonthGridAccessible() override
    {
        // The cells are registered under ids of their own, not as children of an object, so the
        // table has to remove them from Qt's registry and delete them here.
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The cast holds because the constructor accepts only a MonthGrid.
    MonthGrid *grid() const { return static_cast<MonthGrid *>(widget()); }

    // Made once per place and kept, so a screen reader meets the same object for the same cell.
    QAccessibleInterface *cell(int week, int column) const
    {
        // The key equals the child index: headings take 0 to 6, and week 2, column 3 takes 24.
        // Columns must stay within 0 to 6, or two places would share a key.
        const int key = (week + 1) * MonthGrid::columns + column;
        const auto found = m_cells.constFind(key);
        if (found != m_cells.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *made = new MonthGridCell(grid(), week, column);
        // Registering gives the cell its id and lets Qt hold the object; only the id is kept here.
        // The hash is mutable because const queries fill it.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }

    // The headings first, then the weeks row by row.
    int childCount() const override { return MonthGrid::columns + columnCount() * rowCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Undoes the key: index 24 gives week 24 / 7 - 1 = 2 and column 3, while indexes 0 to 6
        // give week -1.
        return cell(index / MonthGrid::columns - 1, index % MonthGrid::columns);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            // Comparing pointers works because a place returns the same kept object each time; the
            // search makes the cells it passes that do not exist yet.
            if (this->child(index) == child)
                return index;
        }
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int index = 0; index < childCount(); ++index) {
            QAccessibleInterface *found = child(index);
            // Both sides are screen coordinates. Points in grid rows below the month's last week
            // match no cell and give null.
            if (found->rect().contains(x, y))
                return found;
        }
        return nullptr;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // Row 0 is the first week: the headings are children of the table but not among its rows.
        if (row < 0 || row >= rowCount() || column < 0 || column >= MonthGrid::columns)
            return nullptr;
        return cell(row, column);
    }
    // The held date always has one cell in its own month, the one selectedCells finds.
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        const int day = grid()->date().day();
        for (int week = 0; week < rowCount(); ++week) {
            for (int column = 0; column < MonthGrid::columns; ++column) {
                if (grid()->dayAt(week, column) == day)
                    return {cell(week, column)};
            }
        }
        return {};
    }
    QString columnDescription(int column) const override
    {
        // The range check is needed because heading() indexes the list without a fallback.
        return column >= 0 && column < MonthGrid::columns ? grid()->heading(column) : QString();
    }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return MonthGrid::columns; }
    int rowCount() const override { return grid()->weekCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // The grid takes no input: nothing can be selected from outside either.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing to rebuild after a reset: kept cells read the new month from the grid and keep their
    // ids.
    void modelChange(QAccessibleTableModelChangeEvent *) override { }

private:
    mutable QHash<int, QAccessible::Id> m_cells;
};

QList<QAccessibleInterface *> MonthGridCell::columnHeaderCells() const
{
    // Gives null both when the grid is gone and when Qt answers with another kind of interface.
    // Defined down here because it needs the whole table class.
    auto *grid = dynamic_cast<MonthGridAccessible *>(table());
    if (!grid)
        return {};
    return {grid->cell(-1, m_column)};
}

} // namespace

void installMonthGridAccessibleFactory()
{
    // The grid's constructor does not install this, so it has to be called before a screen reader
    // first asks for a grid; Qt would otherwise describe it as a plain widget.
    installAccessibleFactory<MonthGrid, MonthGridAccessible>();
}
