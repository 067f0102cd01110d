/*
 * Answers screen readers' queries about a read-only QPlainTextEdit from the live widget, keeping
 * no copy of its text, caret or selection. A factory function hands Qt an interface object for a
 * matching memo, and Qt reaches the text queries through interface_cast(). Offsets count from the
 * start of the whole text and are clamped by within() or checked against characterCount() before a
 * cursor uses them. Line queries share lineAround() and lineText(), while selection and caret
 * requests change the memo's own cursor.
 */
#include "widgets/about/memoaccessible.h"

#include "widgets/accessiblefactory.h"

#include <QAccessibleWidget>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>

namespace {

class MemoAccessible final : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit MemoAccessible(QPlainTextEdit *memo)
        : QAccessibleWidget(memo, QAccessible::EditableText)
    { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // Fixed rather than asked of the memo: memoAccessible() creates this object only for a
        // read-only edit.
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? memo()->toPlainText() : QAccessibleWidget::text(kind);
    }
    // The text is the whole of it: the memo's scroll bar and viewport are no children of their own.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The text interface is the second base with an address of its own, so the cast must come
        // before the pointer becomes void.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        const QTextCursor cursor = memo()->textCursor();
        const bool any = selectionIndex == 0 && cursor.hasSelection();
        *startOffset = any ? cursor.selectionStart() : 0;
        *endOffset = any ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return memo()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex != 0)
            return;
        // textCursor() returns a copy: the change takes effect only when setTextCursor() puts it
        // back.
        QTextCursor cursor = memo()->textCursor();
        cursor.clearSelection();
        memo()->setTextCursor(cursor);
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex != 0)
            return;
        QTextCursor cursor = memo()->textCursor();
        // The first call moves caret and anchor together, the second only the caret, so a reversed
        // range works: 5 to 2 selects characters 2 to 4 and leaves the caret at 2.
        cursor.setPosition(within(startOffset));
        cursor.setPosition(within(endOffset), QTextCursor::KeepAnchor);
        memo()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return memo()->textCursor().position(); }
    void setCursorPosition(int position) override
    {
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(within(position));
        memo()->setTextCursor(cursor);
    }

    QString text(int startOffset, int endOffset) const override
    {
        const int start = within(startOffset);
        // A negative end means the end of the text, and an end before the start gives an empty
        // string: in ten characters, 4 to -1 reads 4 to 9, and 8 to 3 reads nothing.
        const int end = endOffset < 0 ? characterCount() : qMax(start, within(endOffset));
        return memo()->toPlainText().mid(start, end - start);
    }
    int characterCount() const override
    {
        // Less the document's closing paragraph separator, which is no character of the text.
        return memo()->document()->characterCount() - 1;
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        // Qt's default works from the characters alone and cannot know where the memo wraps, so
        // lines are answered here.
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, boundary, startOffset, endOffset);
        return lineText(lineAround(offset), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textBeforeOffset(
                offset, boundary, startOffset, endOffset);
        const Line line = lineAround(offset);
        return line.start > 0 ? lineText(lineAround(line.start - 1), startOffset, endOffset)
                              : lineText({0, 0}, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
        int *endOffset) const override
    {
        if (boundary != QAccessible::LineBoundary)
            return QAccessibleTextInterface::textAfterOffset(
                offset, boundary, startOffset, endOffset);
        const Line line = lineAround(offset);
        // A line's end is the next line's first offset; on the last line it equals the count,
        // which gives an empty range there.
        const int count = characterCount();
        return line.end < count ? lineText(lineAround(line.end), startOffset, endOffset)
                                : lineText({count, count}, startOffset, endOffset);
    }

    QRect characterRect(int offset) const override
    {
        // Only characters have a place: the end of the text is none.
        if (offset < 0 || offset >= characterCount())
            return QRect();
        // A separate cursor, so that measuring leaves the user's caret alone.
        QTextCursor cursor(memo()->document());
        cursor.setPosition(offset);
        const QRect before = memo()->cursorRect(cursor);
        cursor.setPosition(offset + 1);
        const QRect after = memo()->cursorRect(cursor);
        const QChar character = memo()->document()->characterAt(offset);
        // The width is the gap between two caret places: 40 and 47 on one line give 7. When the
        // character ends its line, the second place is on the next one, and the font's advance is
        // used instead.
        const int width = after.top() == before.top()
            ? after.left() - before.left()
            : memo()->fontMetrics().horizontalAdvance(character);
        const QPoint topLeft = memo()->viewport()->mapToGlobal(before.topLeft());
        return QRect(topLeft, QSize(qMax(0, width), before.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint inViewport = memo()->viewport()->mapFromGlobal(point);
        if (!memo()->viewport()->rect().contains(inViewport))
            return -1;
        return memo()->cursorForPosition(inViewport).position();
    }
    // Scrolls by moving the caret to the start index, which also drops the selection; the end
    // index is ignored.
    void scrollToSubstring(int startIndex, int) override
    {
        QTextCursor cursor = memo()->textCursor();
        cursor.setPosition(within(startIndex));
        memo()->setTextCursor(cursor);
        memo()->ensureCursorVisible();
    }
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        // One run without attributes; the end of the text, where the caret may stand, belongs to
        // it.
        const bool inside = offset >= 0 && offset <= characterCount();
        *startOffset = inside ? 0 : -1;
        *endOffset = inside ? characterCount() : -1;
        return QString();
    }

private:
    // Half open: end is the first offset after the line and after a paragraph break that belongs
    // to it.
    struct Line
    {
        int start;
        int end;
    };

    QPlainTextEdit *memo() const { return static_cast<QPlainTextEdit *>(widget()); }
    int within(int offset) const { return qBound(0, offset, characterCount()); }

    // The shown line that holds the offset; the line break that ends a paragraph belongs to the
    // paragraph's last line. The memo lays out a paragraph only when it is first drawn, and again
    // after a change of width: it is laid out here first, so that its lines are the ones drawn.
    Line lineAround(int offset) const
    {
        const int at = within(offset);
        const QTextBlock block = memo()->document()->findBlock(at);
        if (const auto *paragraphs
            = qobject_cast<QPlainTextDocumentLayout *>(memo()->document()->documentLayout()))
            paragraphs->ensureBlockLayout(block);
        const QTextLayout *layout = block.layout();
        const QTextLine line
            = layout ? layout->lineForTextPosition(at - block.position()) : QTextLine();
        const int breakLength = block.next().isValid() ? 1 : 0;
        // Without a laid-out line the whole paragraph counts as one. Its length() includes a
        // separator, taken off here and added back only when a paragraph follows.
        if (!line.isValid())
            return {block.position(), block.position() + block.length() - 1 + breakLength};
        const int start = block.position() + line.textStart();
        const bool last = line.lineNumber() == layout->lineCount() - 1;
        // A 12-character paragraph at 20, wrapped after 8 and followed by another, gives 20 to 28
        // and 28 to 33: only its last line takes the break.
        return {start, start + line.textLength() + (last ? breakLength : 0)};
    }
    QString lineText(Line line, int *startOffset, int *endOffset) const
    {
        *startOffset = line.start;
        *endOffset = line.end;
        return text(line.start, line.end);
    }
};

// Null leaves the object to other factories or Qt's own interface. Read-only is tested only here,
// so it must be set before Qt first asks for the edit's interface.
QAccessibleInterface *memoAccessible(const QString &className, QObject *object)
{
    auto *memo = qobject_cast<QPlainTextEdit *>(object);
    if (className == QLatin1String("QPlainTextEdit") && memo && memo->isReadOnly())
        return new MemoAccessible(memo);
    return nullptr;
}

} // namespace

void installMemoAccessibleFactory()
{
    installAccessibleFactoryOnce<&memoAccessible>();
}
