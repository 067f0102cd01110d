// libFuzzer target: the profile reader, writer and integer rule on arbitrary file contents, in
// memory and through the file layer in a temporary folder, where the input also chooses what
// kind of node the settings path is. Beyond the sanitizers' reports, a write must read back and
// leave other keys as they were, a refused write must leave the file as it was, no write may
// leave a temporary file behind, and a save of several keys in one replace must give the bytes
// that writing them one at a time gives.
#include "core/profile/profileencoding.h"
#include "core/profile/profilefile.h"
#include "core/profile/profileinteger.h"
#include "core/profile/profiletext.h"
#include "singlekey.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString fallback = QStringLiteral("\x01missing");

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool readsBackAsWritten(const QString &value)
{
    if (value.isEmpty())
        return true;
    const bool blankAround = value.front() == u' ' || value.front() == u'\t' || value.back() == u' '
        || value.back() == u'\t';
    const bool quoted = value.size() >= 2 && value.front() == value.back()
        && (value.front() == u'"' || value.front() == u'\'');
    return !blankAround && !quoted;
}

void writeAndReadBack(
    const QByteArray &bytes, const QString &section, const QString &key, const QString &value)
{
    const QString otherKey
        = profile::profileValue(bytes, section, QStringLiteral("Left"), fallback);
    const QString otherSection = profile::profileValue(
        bytes, QStringLiteral("Application"), QStringLiteral("Version"), fallback);

    const std::optional<QByteArray> written = profile::withProfileValue(bytes, section, key, value);
    if (!written)
        return;
    if (readsBackAsWritten(value))
        check(profile::profileValue(*written, section, key, fallback) == value);
    check(profile::profileValue(*written, section, QStringLiteral("Left"), fallback) == otherKey);
    check(profile::profileValue(
              *written, QStringLiteral("Application"), QStringLiteral("Version"), fallback)
        == otherSection);
    // Writing the same value again finds the key where the first write put it.
    check(profile::withProfileValue(*written, section, key, value) == written);
}
// The keys of a save, one of them with a value taken from the input (which may be one the
// format refuses, such as a line break).
QList<profile::ProfileEntry> saveEntries(const QByteArray &bytes)
{
    const QString value = QString::fromLatin1(bytes.first(qMin<qsizetype>(bytes.size(), 12)));
    return {
        {QStringLiteral("Application"), QStringLiteral("ProgramName"),
            QStringLiteral("Dgls141.exe")},
        {QStringLiteral("Application"), QStringLiteral("Version"), QStringLiteral("1.41")},
        {QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32")},
        {QStringLiteral("Properties"), QStringLiteral("Left"), value},
        {QStringLiteral("Größe"), QStringLiteral("Weiß"), QStringLiteral("-4")},
        {QStringLiteral("Properties"), QStringLiteral("SaveOnExit"), QStringLiteral("1")},
    };
}

std::optional<QByteArray> savedOneAtATime(
    QByteArray bytes, const QList<profile::ProfileEntry> &entries)
{
    for (const profile::ProfileEntry &entry : entries) {
        std::optional<QByteArray> next = profile::savedProfile(bytes, {entry});
        if (!next)
            return std::nullopt;
        bytes = std::move(*next);
    }
    return bytes;
}

enum class Node { Regular, Fifo, LinkToRegular, DanglingLink, LinkLoop, Directory, Count };

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool makeNode(Node node, const QString &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path);
    const QString other = path + QStringLiteral(".other");
    const auto writeRegular = [&bytes](const QString &at) {
        QFile file(at);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    switch (node) {
    case Node::Regular:
        return writeRegular(path);
    case Node::Fifo:
        return ::mkfifo(name.constData(), 0600) == 0;
    case Node::LinkToRegular:
        return writeRegular(other) && QFile::link(other, path);
    case Node::DanglingLink:
        return QFile::link(other, path);
    case Node::LinkLoop:
        return QFile::link(other, path) && QFile::link(path, other);
    case Node::Directory:
        return QDir().mkdir(path);
    case Node::Count:
        break;
    }
    return false;
}

void throughTheFileLayer(Node node, const QByteArray &bytes)
{
    static QTemporaryDir folder;
    check(folder.isValid());
    QDir(folder.path()).removeRecursively();
    check(QDir().mkpath(folder.path()));
    const QString path = folder.filePath(QStringLiteral("Dgls141.ini"));
    check(makeNode(node, path, bytes));
    const QStringList before
        = QDir(folder.path())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const bool regular = node == Node::Regular || node == Node::LinkToRegular;
    const QString target = node == Node::Regular ? path : path + QStringLiteral(".other");

    profile::ProfileFile file(path);
    const QString top
        = readString(file, QStringLiteral("Properties"), QStringLiteral("Top"), fallback);
    QString storedTop = fallback;
    if (regular)
        storedTop = profile::profileValue(profile::decodedProfile(bytes).text,
            QStringLiteral("Properties"), QStringLiteral("Top"), fallback);
    check(top == storedTop);
    const QString left
        = readString(file, QStringLiteral("Properties"), QStringLiteral("Left"), fallback);

    if (writeString(
            file, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32"))) {
        check(node != Node::Fifo && node != Node::LinkLoop && node != Node::Directory);
        check(readString(file, QStringLiteral("Properties"), QStringLiteral("Top"), fallback)
            == QStringLiteral("32"));
        check(readString(file, QStringLiteral("Properties"), QStringLiteral("Left"), fallback)
            == left);
    } else if (regular) {
        check(bytesOf(target) == bytes);
    }
    if (node == Node::Regular) {
        // The same save as one replace and as one replace per key, on the file itself: a key in
        // place, one that may be refused, a new section (the rest is compared in memory above).
        const QList<profile::ProfileEntry> all = saveEntries(bytes);
        const QList<profile::ProfileEntry> entries = {all[2], all[3], all[4]};
        check(QFile::remove(path) && makeNode(node, path, bytes));
        bool allWritten = true;
        for (const profile::ProfileEntry &entry : entries) {
            if (!(allWritten = writeString(file, entry.section, entry.key, entry.value)))
                break;
        }
        const QByteArray oneAtATime = bytesOf(path);
        check(QFile::remove(path) && makeNode(node, path, bytes));
        check(file.writeStrings(entries) == allWritten);
        check(bytesOf(path) == (allWritten ? oneAtATime : bytes));
    }
    QStringList after
        = QDir(folder.path())
              .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // A dangling link's target is made by the write; nothing else may appear.
    if (node == Node::DanglingLink)
        after.removeOne(QStringLiteral("Dgls141.ini.other"));
    check(after == before);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    const QString top = profile::profileValue(
        bytes, QStringLiteral("Properties"), QStringLiteral("Top"), fallback);
    check(top.size() <= 1023);
    profile::profileInteger(top, 1);
    profile::profileBoolean(top);
    profile::profileInteger(QString::fromLatin1(bytes), 1);

    writeAndReadBack(
        bytes, QStringLiteral("Properties"), QStringLiteral("Top"), QStringLiteral("32"));
    writeAndReadBack(bytes, QStringLiteral("Größe"), QStringLiteral("Weiß"),
        QString::fromLatin1(bytes.first(qMin<qsizetype>(bytes.size(), 12))));

    const QList<profile::ProfileEntry> entries = saveEntries(bytes);
    check(profile::savedProfile(bytes, entries) == savedOneAtATime(bytes, entries));

    // The last byte chooses the kind of node; the rest is the file.
    if (!bytes.isEmpty()) {
        const auto node = Node(static_cast<unsigned char>(bytes.back()) % int(Node::Count));
        throughTheFileLayer(node, bytes.chopped(1));
    }
    return 0;
}
