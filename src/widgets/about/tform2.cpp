#include "widgets/about/tform2.h"

#include "core/about/abouttext.h"
#include "core/version.h"
#include "widgets/about/captionaccessible.h"
#include "widgets/about/memoaccessible.h"
#include "widgets/accessiblefactory.h"
#include "widgets/designscale.h"
#include "widgets/placement/dialogplacement.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

namespace {

// A caption panel with a lowered inner bevel; a label, so screen readers read its caption.
QLabel *createCaptionPanel(
    QWidget *parent, const QString &name, const QString &caption, const QRect &geometry)
{
    auto *panel = new QLabel(caption, parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(1);
    panel->setAlignment(Qt::AlignCenter);
    panel->setGeometry(geometry);
    return panel;
}

// The memo reads as part of the dialog's face, not as an input field.
void useButtonFaceBackground(QWidget *widget)
{
    QPalette palette = widget->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::Base, palette.color(group, QPalette::Button));
    widget->setPalette(palette);
}

// The width the memo needs to show every line of its text on one line of the screen: its widest
// line as the memo lays it out, the document's margins on both sides, the frame and the scroll
// bar.
int memoWidthForItsLines(const QPlainTextEdit &memo)
{
    // The style's frame and scroll bar, as the memo will be shown.
    memo.ensurePolished();
    const QTextDocument *document = memo.document();
    qreal widest = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextLayout layout(block.text(), document->defaultFont());
        layout.setTextOption(document->defaultTextOption());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        widest = qMax(widest, line.naturalTextWidth());
    }
    const qreal text = widest + 2 * document->documentMargin();
    return qCeil(text) + 2 * memo.frameWidth() + memo.verticalScrollBar()->sizeHint().width();
}

QPlainTextEdit *createMemo(QWidget *parent, const DesignScale &scale)
{
    auto *memo = new QPlainTextEdit(parent);
    memo->setObjectName(QStringLiteral("Memo1"));
    memo->setGeometry(scale.rect(3, 3, 446, 190));
    memo->setReadOnly(true);
    // Keyboard users can move through the text and select it, as in any read-only edit.
    memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // A narrow inner margin, as a multi-line edit of the design's desktop has: the longest line
    // of the text fills nearly the whole width.
    memo->document()->setDocumentMargin(qMax(1, scale(2)));
    memo->setPlainText(about::aboutMemoLines().join(u'\n'));
    useButtonFaceBackground(memo);
    return memo;
}

} // namespace

TForm2::TForm2(qreal logicalDpi, qreal devicePixelRatio, QWidget *parent)
    : QDialog(parent)
    , m_logicalDpi(logicalDpi)
    , m_devicePixelRatio(devicePixelRatio)
{
    // The bottom panel a panel to screen readers, not a frame, which is a window to them.
    installAccessibleFactory<QFrame, AccessibleWithRole<QAccessible::Pane>>();
    installMemoAccessibleFactory();
    installCaptionAccessibleFactory();
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About Dayglass"));
    m_placement = new DialogPlacement(*this);
}

void TForm2::createContent()
{
    const DesignScale scale(QStringLiteral("Arial"), 13, m_logicalDpi, m_devicePixelRatio);
    setFont(scale.windowFont());
    QSize client = scale.size(449, 309);

    Panel1 = createCaptionPanel(this, QStringLiteral("Panel1"),
        QStringLiteral("Dayglass v") + QLatin1String(dayglassVersion), scale.rect(8, 8, 233, 21));
    Panel2 = createCaptionPanel(this, QStringLiteral("Panel2"), QStringLiteral("September 4, 1996"),
        scale.rect(8, 32, 233, 21));
    // What a screen reader says of the window as it opens, after its name (captionaccessible.h).
    setAccessibleDescription(Panel1->text() + QLatin1String(", ") + Panel2->text());

    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(scale.rect(352, 8, 89, 33));
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    // Aligned to the bottom edge: full width, its bottom on the client's bottom whatever the
    // rounding of the scaled top.
    Panel5 = new QFrame(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel5->setLineWidth(1);
    const int panel5Height = scale(193);
    Panel5->setGeometry(0, client.height() - panel5Height, client.width(), panel5Height);

    Memo1 = createMemo(Panel5, scale);
    // The window's box grows with the font's line height, its text with the font's width, and at
    // some densities the two steps part: the window then widens by what the text needs, never
    // wrapping a line, and the button stays in its corner.
    const int widening = qMax(0, memoWidthForItsLines(*Memo1) - Memo1->width());
    client.rwidth() += widening;
    Memo1->resize(Memo1->width() + widening, Memo1->height());
    Panel5->resize(client.width(), panel5Height);
    Button1->move(Button1->x() + widening, Button1->y());
    setFixedSize(client);
}

void TForm2::Button1Click()
{
    accept();
}

void TForm2::setVisible(bool visible)
{
    if (visible && !Memo1)
        createContent();
    if (visible && !isVisible()) {
        // A native window of its own at each showing: one shown before has a frame Qt knows,
        // and Qt then asks for its inside's place, which i3 takes for its frame's.
        if (testAttribute(Qt::WA_WState_Created))
            destroy();
        m_placement->placeForShowing();
    }
    QDialog::setVisible(visible);
}
