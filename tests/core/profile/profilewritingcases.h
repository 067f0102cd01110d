/*
 * Builds a table of single-key writes as plain data, so that more than one test can loop over the
 * same rows. Two local helpers fill in what their rows share: one sets Top to 32 in Properties,
 * the other starts from a fixed text that must come back unchanged. Rows that need another
 * section, key or value are appended directly.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The cases of writing one key into a profile text: the text before, the entry, whether the
// format holds it, and the text after. The text's own test checks each; the file's test saves
// over each "before" text, one key at a time and in one replace.
struct ProfileWritingCase
{
    // Points to a string literal in each row, so copies of a case share it and nothing frees it.
    const char *name;
    QByteArray before;
    QString section;
    QString key;
    QString value;
    // When false, `after` holds the same bytes as `before`.
    bool written;
    QByteArray after;
};

inline QList<ProfileWritingCase> profileWritingCases()
{
    QList<ProfileWritingCase> cases;
    const QString p = QStringLiteral("Properties");
    const QString top = QStringLiteral("Top");
    // For writes of Top=32 into [Properties] that must succeed; a row gives its name and the two
    // texts.
    const auto row = [&](const char *name, const QByteArray &before, const QByteArray &after) {
        cases.append({name, before, p, top, QStringLiteral("32"), true, after});
    };
    // For entries the format cannot hold. The text before already has Top=1, so a write that
    // slipped through would show as a changed or added line.
    const auto refused
        = [&](const char *name, const QString &section, const QString &key, const QString &value) {
              const QByteArray before("[Properties]\r\nTop=1\r\n");
              cases.append({name, before, section, key, value, false, before});
          };

    row("replace in place", "[Properties]\r\nTop=1\r\nLeft=2\r\n",
        "[Properties]\r\nTop=32\r\nLeft=2\r\n");
    // The header and key match whatever their case. What follows the old value goes with it: the
    // blank, the comment and the tab.
    row("replace keeps the key's spelling and the blanks before the value",
        "[properties]\n  TOP = 1 ; old\t\n", "[properties]\n  TOP = 32\n");
    // The value's own blank stands in for the two blanks of the line; kept as well, they would
    // make three.
    cases.append({"replace with a value that starts with a blank", "[Properties]\nTop =  1\n", p,
        top, QStringLiteral(" 32"), true, "[Properties]\nTop = 32\n"});
    row("replace a quoted value", "[Properties]\nTop=\"1\"\n", "[Properties]\nTop=32\n");
    row("replace an empty value", "[Properties]\nTop=\nLeft=2\n", "[Properties]\nTop=32\nLeft=2\n");
    row("replace only the first of two keys", "[Properties]\nTop=1\nTop=2\n",
        "[Properties]\nTop=32\nTop=2\n");
    row("replace only in the first matching section", "[Properties]\nTop=1\n[Properties]\nTop=2\n",
        "[Properties]\nTop=32\n[Properties]\nTop=2\n");
    row("replace on a last line without a line end", "[Properties]\nTop=1", "[Properties]\nTop=32");
    // The key goes before the comment and the blank line that trail the section, not just ahead of
    // the next header.
    row("new key after the last entry of its section",
        "[Properties]\r\nLeft=1\r\n; note\r\n\r\n[Other]\r\nTop=5\r\n",
        "[Properties]\r\nLeft=1\r\nTop=32\r\n; note\r\n\r\n[Other]\r\nTop=5\r\n");
    row("new key ignores a commented-out key", "[Properties]\n;Top=1\nLeft=1\n",
        "[Properties]\n;Top=1\nLeft=1\nTop=32\n");
    row("new key in a section without entries", "[Properties]\n\n[Other]\n",
        "[Properties]\nTop=32\n\n[Other]\n");
    row("new key after a last entry without a line end", "[Properties]\nLeft=1",
        "[Properties]\nLeft=1\nTop=32\n");
    // With no line end to copy, CR LF is used.
    row("new key after a header without a line end, in a file without line ends", "[Properties]",
        "[Properties]\r\nTop=32\r\n");
    // The header ends in CR but Left=1 in LF, so the new line ends in LF.
    row("new key takes the line end of the line it follows", "[Properties]\rLeft=1\n\n",
        "[Properties]\rLeft=1\nTop=32\n\n");
    row("new section at the end of the file", "[Other]\r\na=1\r\n",
        "[Other]\r\na=1\r\n[Properties]\r\nTop=32\r\n");
    row("new section after a last line without a line end", "[Other]\na=1",
        "[Other]\na=1\n[Properties]\nTop=32\n");
    row("new section with lone CR line ends", "[Other]\ra=1\r",
        "[Other]\ra=1\r[Properties]\rTop=32\r");
    row("new section in an empty file", "", "[Properties]\r\nTop=32\r\n");
    row("new section after a byte-order mark alone", "\xEF\xBB\xBF",
        "\xEF\xBB\xBF[Properties]\r\nTop=32\r\n");
    row("an entry before the first section is no key of the section", "Top=1\n",
        "Top=1\n[Properties]\nTop=32\n");
    row("a line without ] is no section", "[Properties\nTop=1\n",
        "[Properties\nTop=1\n[Properties]\nTop=32\n");
    cases.append({"value written as it is", "[Application]\nVersion=1.40\n",
        QStringLiteral("Application"), QStringLiteral("Version"), QStringLiteral(" \"1.41\" "),
        true, "[Application]\nVersion= \"1.41\" \n"});
    // The e is spelled \x65 because a hex escape takes in every hex digit after it: \x9fe would be
    // one number too large for a char.
    cases.append(
        {"UTF-8 names and value", QByteArray(), QStringLiteral("Größe"), QStringLiteral("Weiß"),
            QStringLiteral("€"), true, "[Gr\xc3\xb6\xc3\x9f\x65]\r\nWei\xc3\x9f=\xe2\x82\xac\r\n"});

    refused("line break in the value", p, top, "3\n2");
    refused("line break in the key", p, "To\rp", "32");
    refused("= in the key", p, "To=p", "32");
    refused("key starting with ;", p, ";Top", "32");
    refused("key starting with [", p, "[Top", "32");
    refused("blank around the key", p, " Top", "32");
    refused("] in the section", "Prop]erties", top, "32");
    refused("blank around the section", "Properties\t", top, "32");
    refused("empty key", p, "", "32");
    refused("empty section", "", top, "32");
    return cases;
}
