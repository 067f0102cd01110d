#include "app/fillthreads.h"

#include <QThreadPool>
#include <QtGlobal>
#include <dirent.h>
#include <optional>

namespace {
// The threads of this process as the kernel lists them: a thread that was created is listed
// from the moment its creation returned.
[[maybe_unused]] std::optional<int> threadCount()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return std::nullopt;
    int count = 0;
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(tasks);
    return count;
}
} // namespace

bool prepareFillThreads()
{
    // Qt 6.8 fills through a pool of Qt Gui's own, which this turns off: each fill runs on the
    // thread that paints. Qt reads it when it first fills.
    if (!qEnvironmentVariableIsSet("QT_NO_GUI_THREADPOOL"))
        qputenv("QT_NO_GUI_THREADPOOL", "1");
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    // Before it, fills go through the global pool, which cannot be turned off: it gets one
    // thread, started now and never ended, for which the parts of every fill queue. A pool
    // thread whose start failed is never known to the pool, so the start is checked here.
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    const std::optional<int> before = threadCount();
    pool->start([] {
        // Nothing to run: starting the thread is the point.
    });
    const std::optional<int> after = threadCount();
    return !before || !after || *after > *before;
#else
    return true;
#endif
}
