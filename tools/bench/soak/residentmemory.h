#pragma once

#include <QtGlobal>

// This process's resident set in KiB, as the kernel counts it, and its two parts: anonymous
// pages (the heap, stacks) and pages of mapped files (code, fonts), which first use pages in.
struct ResidentSet
{
    qint64 totalKiB = -1;
    qint64 anonymousKiB = -1;
    qint64 fileKiB = -1;
};

ResidentSet residentSet();
