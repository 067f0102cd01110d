/*
 * Data-driven checks of how stored text becomes a 32-bit integer or a boolean. Qt Test calls a
 * slot ending in _data first, then runs the slot of the same name without that ending once for
 * each row, so a failure is reported under its row's name. An integer row pairs a text with its
 * number or with the fallback, which marks text that must be refused. The boolean slot passes no
 * fallback, and text that is no number must come out false.
 */
#include "core/profile/profileinteger.h"

#include <QTest>

class TestProfileInteger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void integer_data();
    void integer();
    void boolean_data();
    void boolean();
};

namespace {
// No row expects this value, so a text taken for the fallback by mistake cannot pass.
constexpr qint32 fallback = 777;
} // namespace

void TestProfileInteger::integer_data()
{
    QTest::addColumn<QString>("text");
    // Each row streams its values in column order, and their types must match the columns exactly.
    // A plain 340 fits because qint32 is int.
    QTest::addColumn<qint32>("expected");

    QTest::newRow("decimal") << "340" << 340;
    QTest::newRow("0x20 is 32") << "0x20" << 32;
    QTest::newRow("$20 is 32") << "$20" << 32;
    QTest::newRow("0X1f, capital X, small digits") << "0X1f" << 31;
    QTest::newRow("$ with capital digits") << "$7FFFFFFF" << 2147483647;
    QTest::newRow("$ with small digits, as a hand edit writes them") << "$a0" << 160;
    // Eight hex digits fill all 32 bits and are read as two's complement, so this is -1, while the
    // decimal 2147483648 further down is out of range and falls back.
    QTest::newRow("0xFFFFFFFF is -1") << "0xFFFFFFFF" << -1;
    // Written as a subtraction because 2147483648 does not fit an int: negating that literal would
    // give a wider type than the column has.
    QTest::newRow("$80000000 is the least integer") << "$80000000" << -2147483647 - 1;
    QTest::newRow("0x100000000, nine digits, gives the default") << "0x100000000" << fallback;
    QTest::newRow("ninth significant hex digit gives the default") << "$123456789" << fallback;
    QTest::newRow("leading hex zeros are not significant") << "$000000001" << 1;
    QTest::newRow("$0 is zero") << "$0" << 0;
    QTest::newRow("$ alone") << "$" << fallback;
    QTest::newRow("0x alone, two characters, is not hex") << "0x" << fallback;
    QTest::newRow("0x0, three characters, is hex") << "0x0" << 0;
    QTest::newRow("sign before $") << "-$20" << fallback;
    QTest::newRow("sign before 0x") << "+0x20" << fallback;
    QTest::newRow("blank between $ and digits") << "$ 20" << fallback;
    // The 0x prefix counts only at the very start of the text, unlike $, which may follow spaces.
    // Read as decimal, this text meets the x and is refused.
    QTest::newRow("spaces before 0x keep it decimal") << "  0x20" << fallback;
    QTest::newRow("spaces before $") << "  $20" << 32;
    QTest::newRow("non-hex digit after $") << "$2G" << fallback;
    QTest::newRow("plus sign") << "+5" << 5;
    QTest::newRow("minus sign") << "-4" << -4;
    QTest::newRow("minus zero") << "-0" << 0;
    QTest::newRow("sign alone") << "-" << fallback;
    QTest::newRow("two signs") << "--4" << fallback;
    QTest::newRow("blank after sign") << "- 4" << fallback;
    QTest::newRow("decimal leading zeros") << "0000000000340" << 340;
    QTest::newRow("greatest integer") << "2147483647" << 2147483647;
    QTest::newRow("one above the greatest integer") << "2147483648" << fallback;
    QTest::newRow("least integer") << "-2147483648" << -2147483647 - 1;
    QTest::newRow("one below the least integer") << "-2147483649" << fallback;
    QTest::newRow("far beyond 64 bits") << "99999999999999999999999" << fallback;
    QTest::newRow("leading spaces") << "   32" << 32;
    QTest::newRow("leading tab is not a space") << "\t32" << fallback;
    QTest::newRow("trailing space") << "32 " << fallback;
    QTest::newRow("trailing junk after a number") << "32 ; x" << fallback;
    QTest::newRow("a word") << "abc" << fallback;
    QTest::newRow("empty") << "" << fallback;
    QTest::newRow("only spaces") << "   " << fallback;
    // A test such as QChar::isDigit would accept these characters; the row holds the reader to
    // ASCII 0 to 9.
    QTest::newRow("fullwidth digits are not digits") << QStringLiteral("\uFF13\uFF12") << fallback;
    QTest::newRow("Arabic-Indic digits are not digits")
        << QStringLiteral("\u0663\u0662") << fallback;
}

void TestProfileInteger::integer()
{
    QFETCH(QString, text);
    QFETCH(qint32, expected);
    QCOMPARE(profile::profileInteger(text, fallback), expected);
}

void TestProfileInteger::boolean_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    QTest::newRow("1 is true") << "1" << true;
    QTest::newRow("0 is false") << "0" << false;
    // Truth means a number other than zero, negative or hex included, not just 1. The words below
    // are no numbers, so even "true" is false.
    QTest::newRow("2 is true") << "2" << true;
    QTest::newRow("-1 is true") << "-1" << true;
    QTest::newRow("$0 is false") << "$0" << false;
    QTest::newRow("0x10 is true") << "0x10" << true;
    QTest::newRow("yes is false") << "yes" << false;
    QTest::newRow("true is false") << "true" << false;
    QTest::newRow("empty is false") << "" << false;
}

void TestProfileInteger::boolean()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(profile::profileBoolean(text), expected);
}

QTEST_APPLESS_MAIN(TestProfileInteger)
#include "tst_profileinteger.moc"
