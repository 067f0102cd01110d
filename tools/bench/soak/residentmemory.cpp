/*
 * Reads the memory counters from the kernel's status text, label by label; a field whose label is
 * not found stays at -1.
 */
#include "residentmemory.h"

#include <fstream>
#include <string>

ResidentSet residentSet()
{
    ResidentSet resident;
    std::ifstream status("/proc/self/status");
    std::string name;
    while (status >> name) {
        qint64 *field = name == "VmRSS:" ? &resident.totalKiB
            : name == "RssAnon:"         ? &resident.anonymousKiB
            : name == "RssFile:"         ? &resident.fileKiB
                                         : nullptr;
        if (field)
            status >> *field;
        // Drops the unit or an unwanted value, so the next word read is a label.
        status.ignore(1 << 16, '\n');
    }
    return resident;
}
