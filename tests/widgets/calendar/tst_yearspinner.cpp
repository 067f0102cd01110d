/*
 * Checks how the year spinner answers keys, mouse buttons, the ends of its range and foreign
 * locales. Before each test init makes a new spinner that holds 2024, is exposed and has the
 * focus, and cleanup destroys it, so no value or held button carries over. The mouse tests get
 * their points from buttonCentre, and spies on valueChanged catch a change that was made and
 * undone, which the final value would hide. The locale test makes a spinner of its own, since the
 * default locale has to be set before construction.
 */
#include "core/calendar/yearrange.h"
#include "widgets/calendar/yearspinner.h"

#include <QSignalSpy>
#include <QStyleOptionSpinBox>
#include <QTest>

// The year spinner: no typing, stepping by keys and by buttons released over them.
class TestYearSpinner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { m_spinner.reset(); }
    void typingIsRefused_data();
    void typingIsRefused();
    void arrowKeysStepByOne();
    void buttonStepsOnRelease();
    void releaseOffTheButtonDoesNotStep();
    void heldButtonRepeats();
    void rightButtonIsPassedOn();
    void endsRaiseNoChange();
    void plainDigitsInEveryLocale_data();
    void plainDigitsInEveryLocale();

private:
    // Asks the style for the button's rectangle, in the spinner's own coordinates. The option is
    // filled by hand because the spinner's initStyleOption() is protected; its size, frame and
    // button symbols have to agree with the real spinner, or the point could miss the button.
    QPoint buttonCentre(QStyle::SubControl button) const
    {
        QStyleOptionSpinBox option;
        option.initFrom(m_spinner.get());
        option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        option.buttonSymbols = m_spinner->buttonSymbols();
        option.frame = true;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        return m_spinner->style()
            ->subControlRect(QStyle::CC_SpinBox, &option, button, m_spinner.get())
            .center();
    }

    std::unique_ptr<YearSpinner> m_spinner;
};

void TestYearSpinner::init()
{
    m_spinner = std::make_unique<YearSpinner>();
    m_spinner->setRange(calendar::firstYear, calendar::lastYear);
    m_spinner->setValue(2024);
    m_spinner->resize(121, 26);
    m_spinner->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_spinner.get()));
    m_spinner->setFocus();
}

void TestYearSpinner::typingIsRefused_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("digit") << int(Qt::Key_5) << "5";
    QTest::newRow("letter") << int(Qt::Key_A) << "a";
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << "\b";
    // Delete carries no text, so a refusal that looked only at typed characters would let it
    // through.
    QTest::newRow("delete") << int(Qt::Key_Delete) << "";
}

void TestYearSpinner::typingIsRefused()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QSignalSpy changes(m_spinner.get(), &QSpinBox::valueChanged);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(m_spinner.get(), &press);
    QCOMPARE(m_spinner->value(), 2024);
    QCOMPARE(m_spinner->text(), QStringLiteral("2024"));
    QCOMPARE(changes.count(), 0);
}

void TestYearSpinner::arrowKeysStepByOne()
{
    QTest::keyClick(m_spinner.get(), Qt::Key_Up);
    QCOMPARE(m_spinner->value(), 2025);
    // Two steps down from 2025: past the starting year, to 2023.
    QTest::keyClick(m_spinner.get(), Qt::Key_Down);
    QTest::keyClick(m_spinner.get(), Qt::Key_Down);
    QCOMPARE(m_spinner->value(), 2023);
}

void TestYearSpinner::buttonStepsOnRelease()
{
    const QPoint up = buttonCentre(QStyle::SC_SpinBoxUp);
    QTest::mousePress(m_spinner.get(), Qt::LeftButton, {}, up);
    // The press alone changes nothing; the step belongs to the release over the same button.
    QCOMPARE(m_spinner->value(), 2024);
    QTest::mouseRelease(m_spinner.get(), Qt::LeftButton, {}, up);
    QCOMPARE(m_spinner->value(), 2025);

    const QPoint down = buttonCentre(QStyle::SC_SpinBoxDown);
    QTest::mouseClick(m_spinner.get(), Qt::LeftButton, {}, down);
    QTest::mouseClick(m_spinner.get(), Qt::LeftButton, {}, down);
    QCOMPARE(m_spinner->value(), 2023);
}

void TestYearSpinner::releaseOffTheButtonDoesNotStep()
{
    QTest::mousePress(m_spinner.get(), Qt::LeftButton, {}, buttonCentre(QStyle::SC_SpinBoxUp));
    // The top left corner, away from the up button that was pressed.
    QTest::mouseRelease(m_spinner.get(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_spinner->value(), 2024);
}

void TestYearSpinner::heldButtonRepeats()
{
    const QPoint up = buttonCentre(QStyle::SC_SpinBoxUp);
    // The button stays down until 2026 is reached, so at least two steps have to come from
    // repetition, not from a release.
    QTest::mousePress(m_spinner.get(), Qt::LeftButton, {}, up);
    // The first repeat comes 400 ms after the press, then one every 100 ms.
    QTRY_VERIFY_WITH_TIMEOUT(m_spinner->value() >= 2026, 5000);
    QTest::mouseRelease(m_spinner.get(), Qt::LeftButton, {}, up);
    // Read after the release, so whatever the release did is included; from here on the value has
    // to stand still.
    const int released = m_spinner->value();
    QTest::qWait(3 * YearSpinner::repeatInterval);
    QCOMPARE(m_spinner->value(), released);
}

// The right button is the window's menu: held over a button, it starts no stepping.
void TestYearSpinner::rightButtonIsPassedOn()
{
    const QPoint up = buttonCentre(QStyle::SC_SpinBoxUp);
    // Connected before the press, so that a step made at once is recorded too. By the times given
    // in heldButtonRepeats the wait below lasts 400 + 2 * 100 = 600 ms.
    QSignalSpy changes(m_spinner.get(), &QSpinBox::valueChanged);
    QTest::mousePress(m_spinner.get(), Qt::RightButton, {}, up);
    QTest::mouseRelease(m_spinner.get(), Qt::RightButton, {}, up);
    // A repeat would have come by now; the first change ends the wait at once.
    QVERIFY(!changes.wait(YearSpinner::repeatDelay + 2 * YearSpinner::repeatInterval));
    QCOMPARE(m_spinner->value(), 2024);
}

void TestYearSpinner::endsRaiseNoChange()
{
    m_spinner->setValue(3000);
    // Created after the value is set, so the move to 3000 is not counted.
    QSignalSpy changes(m_spinner.get(), &QSpinBox::valueChanged);
    QTest::keyClick(m_spinner.get(), Qt::Key_Up);
    QTest::mouseClick(m_spinner.get(), Qt::LeftButton, {}, buttonCentre(QStyle::SC_SpinBoxUp));
    QCOMPARE(m_spinner->value(), 3000);
    QCOMPARE(changes.count(), 0);
    m_spinner->setValue(1800);
    // Going from 3000 to 1800 was a real change and was recorded; it is dropped so that only the
    // key press counts.
    changes.clear();
    QTest::keyClick(m_spinner.get(), Qt::Key_Down);
    QCOMPARE(m_spinner->value(), 1800);
    QCOMPARE(changes.count(), 0);
    m_spinner->setValue(1800);
    QCOMPARE(changes.count(), 0);
}

void TestYearSpinner::plainDigitsInEveryLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::newRow("ar_EG: Arabic-Indic digits in the locale") << "ar_EG";
    QTest::newRow("fa_IR: Persian digits in the locale") << "fa_IR";
    QTest::newRow("en_US: a group separator in the locale") << "en_US";
}

void TestYearSpinner::plainDigitsInEveryLocale()
{
    QFETCH(QString, locale);
    // As the desktop hands it to the program: the default locale of every widget made after it.
    const QLocale before;
    QLocale::setDefault(QLocale(locale));
    YearSpinner spinner;
    // Restored straight after construction and before the first comparison: a failing QCOMPARE
    // returns from the test and would leave the foreign locale to the tests that follow.
    QLocale::setDefault(before);
    // The spinner keeps the foreign locale, so the plain digits below do not come from a switch to
    // another one.
    QCOMPARE(spinner.locale(), QLocale(locale));
    spinner.setRange(calendar::firstYear, calendar::lastYear);

    spinner.setValue(2024);
    QCOMPARE(spinner.text(), "2024");
    spinner.stepBy(1);
    QCOMPARE(spinner.value(), 2025);
    QCOMPARE(spinner.text(), "2025");
    // Reading the shown text back gives the number it shows.
    spinner.interpretText();
    QCOMPARE(spinner.value(), 2025);
    // validate() is public in QAbstractSpinBox but protected in QSpinBox, hence the reference to
    // the base class.
    const QAbstractSpinBox &edit = spinner;
    QString text = QStringLiteral("3000");
    int position = 0;
    QCOMPARE(edit.validate(text, position), QValidator::Acceptable);
    text = QLocale(locale).toString(2024);
    // A locale that writes the year as plain 2024 has no foreign form to refuse. In en_US the form
    // is 2,024, which has to be invalid.
    if (text != QStringLiteral("2024"))
        QCOMPARE(edit.validate(text, position), QValidator::Invalid);
}

QTEST_MAIN(TestYearSpinner)
#include "tst_yearspinner.moc"
