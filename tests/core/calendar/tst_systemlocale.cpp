/*
 * Checks that a long time text made from the system locale shows dots and a 24-hour clock.
 */
#include "core/calendar/localetexts.h"

#include <QTest>
#include <QTime>

// Run with LANG=ru_RU and LC_TIME=en_DK: the time settings follow LC_TIME.
class TestSystemLocale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clockFollowsLcTime()
    {
        const calendar::LocaleTexts texts = calendar::localeTextsOf(QLocale::system());
        QCOMPARE(calendar::longTimeText(QTime(13, 5, 9), texts), QStringLiteral("13.05.09"));
        // An hour below ten keeps its leading zero, 01 and not 1.
        QCOMPARE(calendar::longTimeText(QTime(1, 5, 9), texts), QStringLiteral("01.05.09"));
    }
};

QTEST_GUILESS_MAIN(TestSystemLocale)
#include "tst_systemlocale.moc"
