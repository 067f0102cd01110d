/*
 * Pins the two texts that depend on the locale: the clock's time and the short date of the title.
 * The locale's settings are first gathered into a LocaleTexts, from which both texts are then
 * built. The clock follows the locale in its hours, separator and designator but writes plain
 * digits, while the date keeps the locale's digits. The expected texts rest on the locale data
 * that comes with Qt, so another Qt release can change them.
 */
#include "core/calendar/localetexts.h"

#include <QTest>
#include <QTime>

// The clock text as each locale's time settings build it; never with a zone.
class TestLocaleTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clockText_data();
    void clockText();
    void twelveHourClock_data();
    void twelveHourClock();
    void shortDate_data();
    void shortDate();
};

// The two times are 13:05:09 and 01:05:09. The first tells a 12-hour clock from a 24-hour one; the
// second, with its single-digit hour, shows whether a leading zero is written.
void TestLocaleTexts::clockText_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("afternoon");
    QTest::addColumn<QString>("morning");
    QTest::newRow("en_US: 12-hour, no leading zero") << "en_US"
                                                     << "1:05:09 PM"
                                                     << "1:05:09 AM";
    QTest::newRow("en_GB: 24-hour, leading zero") << "en_GB"
                                                  << "13:05:09"
                                                  << "01:05:09";
    QTest::newRow("de_DE: 24-hour, leading zero") << "de_DE"
                                                  << "13:05:09"
                                                  << "01:05:09";
    QTest::newRow("ja_JP: 24-hour, no leading zero") << "ja_JP"
                                                     << "13:05:09"
                                                     << "1:05:09";
    // The designator comes in the locale's language but after the time, although Korean usually
    // puts it first.
    QTest::newRow("ko_KR: designator after the time") << "ko_KR"
                                                      << "1:05:09 오후"
                                                      << "1:05:09 오전";
    QTest::newRow("en_DK: dot separator") << "en_DK"
                                          << "13.05.09"
                                          << "01.05.09";
    // Only the digits are made plain; the designators remain Arabic.
    QTest::newRow("ar_EG: Arabic-Indic digits in the locale, plain ones here") << "ar_EG"
                                                                               << "1:05:09 م"
                                                                               << "1:05:09 ص";
    QTest::newRow("fa_IR: Persian digits in the locale, plain ones here") << "fa_IR"
                                                                          << "13:05:09"
                                                                          << "1:05:09";
    // "HH 'h' mm": the quoted h is a literal, neither an hour nor a separator.
    QTest::newRow("fr_CA: a quoted literal in the format") << "fr_CA"
                                                           << "13:05:09"
                                                           << "01:05:09";
}

void TestLocaleTexts::clockText()
{
    QFETCH(QString, locale);
    QFETCH(QString, afternoon);
    QFETCH(QString, morning);
    // One LocaleTexts serves both times, so the choice of designator has to be made for each time
    // and not when the settings are gathered.
    const calendar::LocaleTexts texts = calendar::localeTextsOf(QLocale(locale));
    QCOMPARE(calendar::longTimeText(QTime(13, 5, 9), texts), afternoon);
    QCOMPARE(calendar::longTimeText(QTime(1, 5, 9), texts), morning);
}

void TestLocaleTexts::twelveHourClock_data()
{
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("text");
    // Hours 0 and 12 both leave 0 when divided by 12 and must be written as 12; the designator
    // alone tells them apart. The other rows are the last seconds before it turns.
    QTest::newRow("midnight is 12 AM") << QTime(0, 0, 0) << "12:00:00 AM";
    QTest::newRow("the last second of the morning") << QTime(11, 59, 59) << "11:59:59 AM";
    QTest::newRow("noon is 12 PM") << QTime(12, 0, 0) << "12:00:00 PM";
    QTest::newRow("the last second of the day") << QTime(23, 59, 59) << "11:59:59 PM";
}

void TestLocaleTexts::twelveHourClock()
{
    QFETCH(QTime, time);
    QFETCH(QString, text);
    // Named outright and not taken from the system, so the result does not hang on the machine's
    // settings.
    const calendar::LocaleTexts texts
        = calendar::localeTextsOf(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(calendar::longTimeText(time, texts), text);
}

// The Arabic text holds right-to-left marks (U+200F) beside its slashes. They are invisible but
// compared like other characters, which is why the text is written with escapes.
void TestLocaleTexts::shortDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("en_US") << "en_US"
                           << "2/28/24";
    QTest::newRow("de_DE") << "de_DE"
                           << "28.02.24";
    // The title's date is the one text in the locale's own digits.
    QTest::newRow("ar_EG: the locale's own digits")
        << "ar_EG"
        << "\u0662\u0668\u200f/\u0662\u200f/\u0662\u0660\u0662\u0664";
    QTest::newRow("fa_IR: the locale's own digits")
        << "fa_IR"
        << "\u06f2\u06f0\u06f2\u06f4/\u06f2/\u06f2\u06f8";
}

void TestLocaleTexts::shortDate()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    // The 28th cannot be mistaken for a month, so a swapped order of day and month would show.
    QCOMPARE(calendar::shortDateText(QDate(2024, 2, 28), calendar::localeTextsOf(QLocale(locale))),
        text);
}

QTEST_APPLESS_MAIN(TestLocaleTexts)
#include "tst_localetexts.moc"
