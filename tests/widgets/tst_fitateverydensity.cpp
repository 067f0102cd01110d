#include "desktopfixture.h"
#include "widgets/about/tform2.h"
#include "widgets/calendar/tabcontrol.h"
#include "widgets/calendar/tform1.h"
#include "widgets/designscale.h"
#include "widgets/fontsubstitution.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <cstdint>
#include <memory>

// The windows at the density of the screen the test starts on: CMake runs it once per density,
// set by QT_SCALE_FACTOR or QT_FONT_DPI as a desktop sets them. Whatever the density, every line
// of the About text is one line on the screen, the caption panels hold their texts, every month
// tab shows its whole caption with the design's margin on both sides and the main window fits on
// the screen. All of it is read from the
// windows as shown, not worked out from the density.
class TestFitAtEveryDensity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void aboutTextKeepsItsLines();
    void aboutCaptionsFitTheirPanels_data();
    void aboutCaptionsFitTheirPanels();
    void aboutLayoutHoldsAtItsWidth();
    void controlsLineUp_data();
    void controlsLineUp();
    void tabCaptionsAreWhole();
    void mainWindowFitsTheScreen();

private:
    // At the density of the screen the test runs on.
    const DesktopFixture m_desktop{QDateTime(QDate(2024, 9, 25), QTime(13, 5, 9)),
        QGuiApplication::primaryScreen()->logicalDotsPerInch(),
        QGuiApplication::primaryScreen()->devicePixelRatio()};
};

namespace {

qreal ratio()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

QString deviceSize(const QSize &logical)
{
    const QSize device = (QSizeF(logical) * ratio()).toSize();
    return QStringLiteral("%1 x %2").arg(device.width()).arg(device.height());
}

// The lines of the memo's text that take more than one line of the screen.
QStringList wrappedLines(const QPlainTextEdit &memo, int *screenLines = nullptr)
{
    const QTextDocument *document = memo.document();
    QStringList wrapped;
    int lines = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // Lays the block out, as scrolling to it would.
        document->documentLayout()->blockBoundingRect(block);
        lines += block.layout()->lineCount();
        if (block.layout()->lineCount() != 1)
            wrapped.append(block.text());
    }
    if (screenLines)
        *screenLines = lines;
    return wrapped;
}

} // namespace

void TestFitAtEveryDensity::initTestCase()
{
    substituteDesignFonts();
    const QScreen *screen = QGuiApplication::primaryScreen();
    qInfo("%g logical dpi at a device pixel ratio of %g", screen->logicalDotsPerInch(),
        screen->devicePixelRatio());
}

void TestFitAtEveryDensity::aboutTextKeepsItsLines()
{
    const DesktopContext context = m_desktop.context();
    TForm2 form(context.logicalDpi, context.devicePixelRatio);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    QVERIFY(memo);
    int screenLines = 0;
    QCOMPARE(memo->document()->blockCount(), 21);
    const QStringList wrapped = wrappedLines(*memo, &screenLines);
    qInfo("About %s, %d lines of text on %d lines of the screen",
        qPrintable(deviceSize(form.size())), memo->document()->blockCount(), screenLines);
    if (!wrapped.isEmpty()) {
        const QString fault = QStringLiteral("%1 lines wrap in a %2-pixel memo, the first \"%3\"")
                                  .arg(wrapped.size())
                                  .arg(memo->viewport()->width())
                                  .arg(wrapped.first());
        QFAIL(qPrintable(fault));
    }
    // Made wider than the design's proportions for its text, the window is no wider than that
    // text needs.
    if (form.width() * 309 > (form.height() + 1) * 449) {
        memo->resize(memo->width() - 1, memo->height());
        QVERIFY2(!wrappedLines(*memo).isEmpty(), "a pixel narrower, every line still fits");
    }
}

void TestFitAtEveryDensity::aboutCaptionsFitTheirPanels_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("name and version") << "Panel1";
    QTest::newRow("release date") << "Panel2";
}

void TestFitAtEveryDensity::aboutCaptionsFitTheirPanels()
{
    QFETCH(QString, name);
    const DesktopContext context = m_desktop.context();
    TForm2 form(context.logicalDpi, context.devicePixelRatio);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto *panel = form.findChild<QLabel *>(name);
    QVERIFY(panel);
    // Inside the bevel, and clear of the other controls.
    const QRect room = panel->contentsRect();
    const QSize text = panel->fontMetrics().size(0, panel->text());
    if (text.width() > room.width() || text.height() > room.height()) {
        const QString fault = QStringLiteral("\"%1\" needs %2 x %3 in %4 x %5")
                                  .arg(panel->text())
                                  .arg(text.width())
                                  .arg(text.height())
                                  .arg(room.width())
                                  .arg(room.height());
        QFAIL(qPrintable(fault));
    }
    for (const QWidget *other : form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(other == panel || !other->geometry().intersects(panel->geometry()),
            qPrintable(other->objectName()));
}

void TestFitAtEveryDensity::aboutLayoutHoldsAtItsWidth()
{
    const DesktopContext context = m_desktop.context();
    TForm2 form(context.logicalDpi, context.devicePixelRatio);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const auto *panel1 = form.findChild<QWidget *>(QStringLiteral("Panel1"));
    const auto *button1 = form.findChild<QWidget *>(QStringLiteral("Button1"));
    const auto *panel5 = form.findChild<QWidget *>(QStringLiteral("Panel5"));
    const auto *memo1 = form.findChild<QWidget *>(QStringLiteral("Memo1"));
    QVERIFY(panel1 && button1 && panel5 && memo1);
    for (const QWidget *control :
        form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY2(form.rect().contains(control->geometry()), qPrintable(control->objectName()));
    // The bottom panel spans the window, the memo lies in it, and the button keeps the corner,
    // as far from the right edge as the captions are from the left.
    QCOMPARE(panel5->width(), form.width());
    QVERIFY(panel5->rect().contains(memo1->geometry()));
    const int buttonMargin = form.width() - 1 - button1->geometry().right();
    QVERIFY2(qAbs(buttonMargin - panel1->x()) <= 1,
        qPrintable(QStringLiteral("%1 and %2").arg(buttonMargin).arg(panel1->x())));
}

namespace {
// Which edges of two controls are the same.
enum class Edges : std::uint8_t { LeftAndWidth, Top, Height };
} // namespace

Q_DECLARE_METATYPE(Edges)

void TestFitAtEveryDensity::controlsLineUp_data()
{
    // Whatever the rounding of each scaled number, the edges the design gives alike stay alike:
    // the About window's captions at 8, 8, 233 x 21 and 8, 32, 233 x 21 and its button at 352, 8;
    // the day page's labels 437 x 23 at 2, 2 and 2, 196 and the status bar 23 high.
    QTest::addColumn<bool>("about");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("other");
    QTest::addColumn<Edges>("edges");
    QTest::newRow("version caption in the release date's column")
        << true << "Panel1"
        << "Panel2" << Edges::LeftAndWidth;
    QTest::newRow("version caption as high as the release date") << true << "Panel1"
                                                                 << "Panel2" << Edges::Height;
    QTest::newRow("version caption level with the OK button") << true << "Panel1"
                                                              << "Button1" << Edges::Top;
    QTest::newRow("weekday in the day number's column") << false << "Label2"
                                                        << "Label1" << Edges::LeftAndWidth;
    QTest::newRow("weekday as high as the day number") << false << "Label2"
                                                       << "Label1" << Edges::Height;
    QTest::newRow("status bar as high as the day number") << false << "StatusBar1"
                                                          << "Label1" << Edges::Height;
}

void TestFitAtEveryDensity::controlsLineUp()
{
    QFETCH(bool, about);
    QFETCH(QString, name);
    QFETCH(QString, other);
    QFETCH(Edges, edges);
    const DesktopContext context = m_desktop.context();
    std::unique_ptr<QWidget> window;
    if (about) {
        window = std::make_unique<TForm2>(context.logicalDpi, context.devicePixelRatio);
    } else {
        auto form = std::make_unique<TForm1>(context);
        form->Panel2->show();
        window = std::move(form);
    }
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const auto *control = window->findChild<QWidget *>(name);
    const auto *reference = window->findChild<QWidget *>(other);
    QVERIFY(control && reference);
    const QRect mine = control->geometry();
    const QRect theirs = reference->geometry();
    switch (edges) {
    case Edges::LeftAndWidth:
        QCOMPARE(mine.left(), theirs.left());
        QCOMPARE(mine.width(), theirs.width());
        break;
    case Edges::Top:
        QCOMPARE(mine.top(), theirs.top());
        break;
    case Edges::Height:
        QCOMPARE(mine.height(), theirs.height());
        break;
    }
}

void TestFitAtEveryDensity::tabCaptionsAreWhole()
{
    TForm1 form(m_desktop.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QTabBar *tabs = form.TabControl1->tabBar();
    QCOMPARE(tabs->count(), 12);
    QVERIFY(tabs->rect().contains(tabs->tabRect(tabs->count() - 1)));
    // The design's tabs leave about four pixels on either side of their widest text.
    const DesktopContext context = m_desktop.context();
    const int margin = DesignScale(
        QStringLiteral("MS Sans Serif"), 13, context.logicalDpi, context.devicePixelRatio)(4);
    for (int index = 0; index < tabs->count(); ++index) {
        const QRect tab = tabs->tabRect(index);
        const QRect text = tabs->style()->itemTextRect(
            tabs->fontMetrics(), tab, Qt::AlignCenter, true, tabs->tabText(index));
        const int left = text.left() - tab.left();
        const int right = tab.right() - text.right();
        const bool wholeHeight = text.top() >= tab.top() && text.bottom() <= tab.bottom();
        if (left < margin || right < margin || !wholeHeight) {
            const QString fault
                = QStringLiteral("\"%1\" leaves %2 and %3 pixels in a %4-pixel tab; "
                                 "wanted %5 on each side")
                      .arg(tabs->tabText(index))
                      .arg(left)
                      .arg(right)
                      .arg(tab.width())
                      .arg(margin);
            QFAIL(qPrintable(fault));
        }
    }
}

void TestFitAtEveryDensity::mainWindowFitsTheScreen()
{
    TForm1 form(m_desktop.context());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // In the screen's own pixels, as the screen's picture has them: its size in logical pixels is
    // rounded, and can be a pixel more.
    const QSize screen = form.screen()->grabWindow(0).size();
    const QSize window = (QSizeF(form.frameGeometry().size()) * ratio()).toSize();
    qInfo("main window %d x %d on a %d x %d screen", window.width(), window.height(),
        screen.width(), screen.height());
    QVERIFY(window.width() <= screen.width() && window.height() <= screen.height());
}

QTEST_MAIN(TestFitAtEveryDensity)
#include "tst_fitateverydensity.moc"
