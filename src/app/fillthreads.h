#pragma once

// Qt's raster engine splits a large fill into parts for a thread pool and waits until every part
// is done. A pool thread that cannot be started (under a memory limit, no room is left for its
// stack) would hold the window, and with it the save a stop signal asks for, forever. Called
// first thing in main, before anything is painted: from then on no fill waits for a thread that
// is not running. False when not even one thread could be started; the program cannot run then.
bool prepareFillThreads();
