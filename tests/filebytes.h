/*
 * Reads and writes whole files as raw bytes; an unreadable file gives empty bytes, like an empty
 * one, and writing creates missing folders first.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>

// A test's settings files, byte for byte.
inline QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
