/*
 * Checks of the profile text functions on byte arrays alone, with no file opened. The reading rows
 * each give a whole file's bytes and the value one key must yield, with a fallback for a key that
 * is not found. The writing rows come from the shared table in profilewritingcases.h and compare
 * the complete resulting bytes, so a change to an untouched line, blank or line end fails too.
 * Each _data slot fills the table that Qt Test then feeds, row by row, to the slot it is named
 * after.
 */
#include "core/profile/profiletext.h"
#include "profilewritingcases.h"

#include <QTest>

// The profile text format in memory: reading a key, and setting one byte for byte.
class TestProfileText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reading_data();
    void reading();
    void writing_data();
    void writing();
};

namespace {
// No row stores this word as a value, so getting it back means that the key was not found.
const QString fallback = QStringLiteral("default");
} // namespace

void TestProfileText::reading_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString p = QStringLiteral("Properties");
    const QString top = QStringLiteral("Top");
    // Shorthand for rows that look up Top in Properties. Rows that need other names, such as the
    // non-ASCII one, call newRow themselves.
    auto row = [&](const char *name, const QByteArray &file, const QString &expected) {
        QTest::newRow(name) << file << p << top << expected;
    };

    row("plain entry", "[Properties]\nTop=32\n", "32");
    row("blanks around brackets, names and values", " \t[ \tProperties\t ] \n \tTop \t= \t32\t \n",
        "32");
    // One blank where a hand edit leaves one.
    row("one blank before a key", "[Properties]\n Top=32\n", "32");
    row("one blank after a key", "[Properties]\nTop =32\n", "32");
    row("one blank inside the brackets", "[ Properties]\nTop=32\n", "32");
    row("one blank before the closing bracket", "[Properties ]\nTop=32\n", "32");
    row("one tab before a key", "[Properties]\n\tTop=32\n", "32");
    row("blanks inside a value kept", "[Properties]\nTop= 3  2 \n", "3  2");
    // The search stops at the first Top even though its value is empty: the result is neither the
    // 5 below it nor the fallback.
    row("empty value is a value", "[Properties]\nTop=\nTop=5\n", "");
    row("double quotes removed, inner blanks kept", "[Properties]\nTop=\" 32 \"\n", " 32 ");
    row("single quotes removed, inner blanks kept", "[Properties]\nTop=' 32 '\n", " 32 ");
    row("quotes after the blanks are dropped", "[Properties]\nTop=  \"32\"  \n", "32");
    row("mismatched quotes kept", "[Properties]\nTop=\"32'\n", "\"32'");
    row("one quote alone kept", "[Properties]\nTop=\"\n", "\"");
    row("only one pair of quotes removed", "[Properties]\nTop=\"\"32\"\"\n", "\"32\"");
    row("quote only at the start kept", "[Properties]\nTop=\"32\n", "\"32");
    row("section name case-insensitive", "[pROPERTIES]\nTop=32\n", "32");
    row("key case-insensitive", "[Properties]\ntOP=32\n", "32");
    row("first matching key wins", "[Properties]\nTop=1\ntop=2\n", "1");
    row("first matching section wins", "[Properties]\nTop=1\n[properties]\nTop=2\n", "1");
    // The first section of that name settles the search. A key missing there gives the fallback,
    // although a second section of the same name has it.
    row("a key only in a later same-named section is not read",
        "[Properties]\nLeft=1\n[Properties]\nTop=2\n", fallback);
    row("key of another section", "[Other]\nTop=5\n[Properties]\nLeft=1\n", fallback);
    row("section ends at the next header", "[Properties]\nLeft=1\n[Other]\nTop=5\n", fallback);
    row("lines before the first section are never read", "Top=5\n[Properties]\nLeft=1\n", fallback);
    row("comment", "[Properties]\n;Top=1\nTop=2\n", "2");
    row("indented comment", "[Properties]\n  ;Top=1\n", fallback);
    row("no inline comments", "[Properties]\nTop=32 ; x\n", "32 ; x");
    row("text after ] is ignored", "[Properties] ; the window\nTop=32\n", "32");
    row("the name ends at the first ]", "[Properties] ; [a] b\nTop=32\n", "32");
    row("line without ] opens nothing", "[Other]\n[Properties\nTop=32\n", fallback);
    row("line without = gives no value", "[Properties]\nTop\nTop 5\nTop=32\n", "32");
    row("value runs from the first =", "[Properties]\nTop==a=b\n", "=a=b");
    row("byte-order mark skipped", "\xEF\xBB\xBF[Properties]\nTop=32\n", "32");
    // Away from the start of the file the mark is part of the key's name, so the line no longer
    // matches Top.
    row("byte-order mark only at the start", "[Properties]\n\xEF\xBB\xBFTop=32\n", fallback);
    row("CRLF line ends", "[Properties]\r\nLeft=1\r\nTop=32\r\n", "32");
    row("lone CR line ends", "[Properties]\rLeft=1\rTop=32\r", "32");
    row("LF line ends", "[Properties]\nLeft=1\nTop=32\n", "32");
    // CR LF counts as one line end and the CR after it as another, which leaves an empty line
    // between the header and the key.
    row("CR LF CR as two line ends", "[Properties]\r\n\rTop=32", "32");
    row("last line without a line end", "[Properties]\nTop=32", "32");
    // The e is written as \x65 because a hex escape takes in every hex digit that follows: a plain
    // e after \x9f would become part of the escape.
    row("UTF-8 value", "[Properties]\nTop=Gr\xc3\xbc\xc3\x9f\x65\n", QStringLiteral("Grüße"));
    // The bytes FC DF are not valid UTF-8, so the value is read as Latin-1 and gives the same text
    // as the row above.
    row("Latin-1 value when not UTF-8", "[Properties]\nTop=Gr\xfc\xdf\x65\n",
        QStringLiteral("Grüße"));
    row("empty file", "", fallback);
    // The literal is split after \x9c because B and E are hex digits too and would otherwise run
    // into the escape.
    QTest::newRow("non-ASCII names case-insensitive")
        << QByteArray("[Gr\xc3\x96\xc3\x9f\x45]\n\xc3\x9c"
                      "BER=32\n")
        << QStringLiteral("größe") << QStringLiteral("über") << "32";
    QTest::newRow("a line without ] keeps the current section")
        << QByteArray("[Other]\n[Properties\nTop=32\n") << "other" << top << "32";

    const QByteArray long1023(1023, 'a');
    row("1023 characters kept", "[Properties]\nTop=" + long1023 + "\n",
        QString::fromLatin1(long1023));
    row("longer value cut to 1023", "[Properties]\nTop=" + long1023 + "bcd\n",
        QString::fromLatin1(long1023));
    // With its quotes the raw value has 1025 characters. Cutting first would lose the closing
    // quote and leave the opening one in the result.
    row("cut after the quotes are removed", "[Properties]\nTop=\"" + long1023 + "\"\n",
        QString::fromLatin1(long1023));
    // The last character takes two UTF-16 units, 1024 in all with the 1022 letters. A plain cut at
    // 1023 would keep half of it, so the whole character goes.
    row("cut does not split a surrogate pair",
        "[Properties]\nTop=" + QByteArray(1022, 'a') + "\xf0\x9f\x98\x80\n", QString(1022, u'a'));
}

void TestProfileText::reading()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(profile::profileValue(file, section, key, fallback), expected);
}

void TestProfileText::writing_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("after");
    // The writing cases live in a header of their own, so a new case belongs in that table and not
    // here.
    for (const ProfileWritingCase &row : profileWritingCases()) {
        QTest::newRow(row.name) << row.before << row.section << row.key << row.value << row.written
                                << row.after;
    }
}

void TestProfileText::writing()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, written);
    QFETCH(QByteArray, after);
    const std::optional<QByteArray> changed
        = profile::withProfileValue(before, section, key, value);
    // Whether there is a result is compared before its bytes, so a row that expects none never
    // dereferences an empty optional.
    QCOMPARE(changed.has_value(), written);
    if (changed)
        QCOMPARE(*changed, after);
}

QTEST_APPLESS_MAIN(TestProfileText)
#include "tst_profiletext.moc"
