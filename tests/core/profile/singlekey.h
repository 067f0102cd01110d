#pragma once

#include "core/profile/profilefile.h"
#include "core/profile/profiletext.h"

// One key read alone.
inline QString readString(const profile::ProfileFile &file, const QString &section,
    const QString &key, const QString &fallback)
{
    return profile::profileValue(file.readText(), section, key, fallback);
}

// A save of one key alone: the oracle that a save of several keys at once is held against (each
// key set one after the other leaves the same bytes), and the shortest save for a test.
inline bool writeString(
    profile::ProfileFile &file, const QString &section, const QString &key, const QString &value)
{
    return file.writeStrings({{section, key, value}});
}
inline bool writeString(
    profile::ProfileFile &&file, const QString &section, const QString &key, const QString &value)
{
    return writeString(file, section, key, value);
}
