#!/usr/bin/env python3
"""The Dayglass benchmark driver: measures the program side by side with the floor program and
prints one table. Runs under tools/with-xvfb.sh (an X server, openbox and a D-Bus session).

Usage: run.py BUILD_DIR        (BENCH_QUICK=1 for a short check)

Python's standard library only: the X events are read through libX11 with ctypes.
"""

import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

QUICK = os.environ.get("BENCH_QUICK") == "1"
STARTUP_RUNS = 3 if QUICK else 20
IDLE_SECONDS = 10 if QUICK else 60
PHASE_SECONDS = 10 if QUICK else 60
SOAK_ITERATIONS = 10_000 if QUICK else 100_000
# One simulated day of ticks first, so that the measured part meets no clock text for the first
# time: the first showing of a text pages in code and font data (file-backed, 64 KiB at a time).
SOAK_WARMUP = 2_000 if QUICK else 86_400
# Memory is read this long after the window is mapped; idle CPU is counted after the same wait.
SETTLE_SECONDS = 2
# Between runs, so the X server and the window manager are done with the last program.
PAUSE_SECONDS = 0.3
MAP_TIMEOUT_SECONDS = 30

STARTUP_TARGET = 1.0
MEMORY_TARGET = 1.0
IDLE_TARGET = 0.5
PHASE_TARGET_MS = 20
SOAK_GROWTH_TARGET_KIB = 100

HERE = os.path.dirname(os.path.abspath(__file__))


# X events ---------------------------------------------------------------------------------------

CREATE_NOTIFY = 16
MAP_NOTIFY = 19
STRUCTURE_NOTIFY_MASK = 1 << 17
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
XA_CARDINAL = 6


class XCreateWindowEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("parent", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("override_redirect", ctypes.c_int)]


class XMapEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong),
                ("window", ctypes.c_ulong), ("override_redirect", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xcreatewindow", XCreateWindowEvent),
                ("xmap", XMapEvent), ("pad", ctypes.c_long * 24)]


XErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class MapWatcher:
    """Tells when a process first maps a window, from the X server's own MapNotify.

    Every new child of the root gets StructureNotify selected the moment its CreateNotify
    arrives, so its MapNotify reaches us even after a window manager reparented it into a frame.
    The first mapped window whose _NET_WM_PID is the process's counts."""

    def __init__(self):
        path = ctypes.util.find_library("X11")
        if not path:
            sys.exit("bench: libX11 not found")
        x = ctypes.CDLL(path)
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
            ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XSetErrorHandler.argtypes = [XErrorHandler]
        self.x = x
        self.display = x.XOpenDisplay(None)
        if not self.display:
            sys.exit("bench: cannot open the X display (run under tools/with-xvfb.sh)")
        # Windows may be gone before we look at them: ignore those errors instead of exiting.
        self._ignore_errors = XErrorHandler(lambda display, error: 0)
        x.XSetErrorHandler(self._ignore_errors)
        self.root = x.XDefaultRootWindow(self.display)
        self.pid_atom = x.XInternAtom(self.display, b"_NET_WM_PID", 0)
        x.XSelectInput(self.display, self.root, SUBSTRUCTURE_NOTIFY_MASK)
        x.XSync(self.display, 0)
        self.fd = x.XConnectionNumber(self.display)

    def drain(self):
        """Drops the events of earlier runs."""
        self.x.XSync(self.display, 0)
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))

    def window_pid(self, window):
        actual_type = ctypes.c_ulong()
        actual_format = ctypes.c_int()
        items = ctypes.c_ulong()
        after = ctypes.c_ulong()
        data = ctypes.c_void_p()
        status = self.x.XGetWindowProperty(
            self.display, window, self.pid_atom, 0, 1, 0, XA_CARDINAL, ctypes.byref(actual_type),
            ctypes.byref(actual_format), ctypes.byref(items), ctypes.byref(after),
            ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0] if items.value else None
        self.x.XFree(data)
        return pid

    def wait_for_map(self, pid, timeout=MAP_TIMEOUT_SECONDS):
        """Returns the monotonic time at which a window of the process was mapped, or None."""
        deadline = time.monotonic() + timeout
        event = XEvent()
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, ctypes.byref(event))
                received = time.monotonic()
                if event.type == CREATE_NOTIFY and event.xcreatewindow.parent == self.root:
                    self.x.XSelectInput(self.display, event.xcreatewindow.window,
                                        STRUCTURE_NOTIFY_MASK)
                    self.x.XFlush(self.display)
                elif event.type == MAP_NOTIFY and self.window_pid(event.xmap.window) == pid:
                    return received
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.fd], [], [], remaining)


# Processes --------------------------------------------------------------------------------------

class Program:
    def __init__(self, name, path):
        self.name = name
        self.path = path


class Session:
    """Starts the programs, each the same way: a fresh settings and runtime directory, the C
    locale, the X platform, no desktop theme."""

    def __init__(self, watcher):
        self.watcher = watcher
        self.scratch = tempfile.mkdtemp(prefix="dayglass-bench-")
        self.count = 0

    def environment(self, extra=None):
        self.count += 1
        home = os.path.join(self.scratch, str(self.count))
        os.makedirs(os.path.join(home, "config"))
        os.makedirs(os.path.join(home, "runtime"), mode=0o700)
        env = dict(os.environ)
        for name in ("LC_ALL", "LC_TIME", "LANGUAGE", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR",
                     "QT_LOGGING_RULES", "QT_MESSAGE_PATTERN"):
            env.pop(name, None)
        env.update(LANG="C.UTF-8", QT_QPA_PLATFORM="xcb",
                   XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_RUNTIME_DIR=os.path.join(home, "runtime"))
        env.update(extra or {})
        return env, home

    def start(self, program, extra_env=None, stderr_path=None):
        """Starts the program and waits for its window; returns (process, seconds to the map)."""
        env, home = self.environment(extra_env)
        stderr = open(stderr_path, "wb") if stderr_path else subprocess.DEVNULL
        self.watcher.drain()
        started = time.monotonic()
        process = subprocess.Popen([program.path], env=env, cwd=home, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr)
        mapped = self.watcher.wait_for_map(process.pid)
        if stderr_path:
            stderr.close()
        if mapped is None:
            stop(process)
            sys.exit(f"bench: {program.name} mapped no window within {MAP_TIMEOUT_SECONDS} s")
        return process, mapped - started

    def close(self):
        shutil.rmtree(self.scratch, ignore_errors=True)


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def resident_kib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError(f"no VmRSS for {pid}")


def cpu_seconds(pid):
    """CPU time of all the process's threads: the scheduler's nanosecond count where the kernel
    keeps one, else utime + stime in clock ticks. Returns (seconds, source)."""
    try:
        total = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                total += int(schedstat.read().split()[0])
        return total / 1e9, "schedstat"
    except (OSError, ValueError, IndexError):
        return stat_cpu_seconds(pid), "stat"


def stat_cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        # The fields after the command name, which may itself hold spaces and parentheses.
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# Measurements ------------------------------------------------------------------------------------

def measure_startup_and_memory(session, programs):
    """Alternates the programs; each run: exec to the first map, then the resident set 2 s
    later. One unrecorded run of each first warms the file cache."""
    results = {program.name: {"startup": [], "rss": []} for program in programs}
    for run in range(STARTUP_RUNS + 1):
        for program in programs:
            process, startup = session.start(program)
            time.sleep(SETTLE_SECONDS)
            rss = resident_kib(process.pid)
            stop(process)
            time.sleep(PAUSE_SECONDS)
            if run > 0:
                results[program.name]["startup"].append(startup)
                results[program.name]["rss"].append(rss)
    return results


def measure_idle(session, programs):
    """Both programs tick side by side, at the same time, for IDLE_SECONDS."""
    processes = [session.start(program)[0] for program in programs]
    time.sleep(SETTLE_SECONDS)
    before = [cpu_seconds(process.pid) for process in processes]
    before_stat = [stat_cpu_seconds(process.pid) for process in processes]
    time.sleep(IDLE_SECONDS)
    after = [cpu_seconds(process.pid) for process in processes]
    after_stat = [stat_cpu_seconds(process.pid) for process in processes]
    for process in processes:
        stop(process)
    return {program.name: {"cpu": after[i][0] - before[i][0], "source": after[i][1],
                           "stat_cpu": after_stat[i] - before_stat[i]}
            for i, program in enumerate(programs)}


TIME_TEXT = re.compile(r"^(\d{1,2}):(\d{2}):(\d{2})(?:\s*(\S+))?$")


def seconds_of_day(text):
    match = TIME_TEXT.match(text.strip())
    if not match:
        return None
    hour, minute, second = (int(group) for group in match.groups()[:3])
    designator = (match.group(4) or "").upper()
    if designator.startswith("P") and hour < 12:
        hour += 12
    elif designator.startswith("A") and hour == 12:
        hour = 0
    return hour * 3600 + minute * 60 + second


# The clock's logging category, one line per change of the clock text: when, and the text.
CLOCK_TRACE = {"QT_LOGGING_RULES": "dayglass.clock=true",
               "QT_MESSAGE_PATTERN": "%{category}: %{message}"}


def measure_phase(session, dayglass):
    """Dayglass with its clock trace on for PHASE_SECONDS. The first line is the text written
    when the window is first shown, not a tick, so it only serves as the start."""
    trace = os.path.join(session.scratch, "clock-trace.txt")
    process, _ = session.start(dayglass, CLOCK_TRACE, trace)
    time.sleep(PHASE_SECONDS)
    stop(process)
    lines = []
    with open(trace, errors="replace") as text:
        for line in text:
            parts = line.rstrip("\n").split(" ", 2)
            if len(parts) == 3 and parts[0] == "dayglass.clock:":
                lines.append((int(parts[1]), parts[2]))
    ticks = lines[1:]
    delays = [ms % 1000 for ms, _ in ticks]
    steps = []
    for (_, previous), (_, current) in zip(lines, lines[1:]):
        a, b = seconds_of_day(previous), seconds_of_day(current)
        steps.append(None if a is None or b is None else (b - a) % 86400)
    # Each text must name the wall-clock second in which it was set.
    wrong_second = sum(1 for ms, text in ticks
                       if seconds_of_day(text) != seconds_of_day(time.strftime(
                           "%H:%M:%S", time.localtime(ms // 1000))))
    return {"ticks": len(ticks), "delays": delays,
            "skipped": sum(1 for step in steps if step is not None and step > 1),
            "repeated": sum(1 for step in steps if step == 0),
            "unreadable": sum(1 for step in steps if step is None),
            "wrong_second": wrong_second}


def parse_pairs(line):
    return dict(pair.split("=", 1) for pair in line.split()[1:] if "=" in pair)


def measure_soak(build_dir):
    """The plain soak (repaint region, resident memory) and the LeakSanitizer build, side by
    side: both run on the offscreen platform, without the X server."""
    soak_dir = os.path.join(build_dir, "tools", "bench", "soak")
    arguments = ["--iterations", str(SOAK_ITERATIONS)]
    env = dict(os.environ, LANG="C.UTF-8", QT_QPA_PLATFORM="offscreen")
    env.pop("LC_ALL", None)
    lsan_env = dict(env, ASAN_OPTIONS="detect_leaks=1",
                    LSAN_OPTIONS=f"suppressions={os.path.join(HERE, '..', 'lsan.supp')}"
                                 ":print_suppressions=1")
    plain = subprocess.Popen(
        [os.path.join(soak_dir, "dayglass_soak"), "--warmup", str(SOAK_WARMUP)] + arguments,
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    # The leak check needs no warm-up.
    lsan = subprocess.Popen(
        [os.path.join(soak_dir, "dayglass_soak_lsan"), "--warmup", "0"] + arguments,
        env=lsan_env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    plain_out, plain_err = plain.communicate()
    lsan_out, lsan_err = lsan.communicate()

    result = {"soak_rc": plain.returncode, "lsan_rc": lsan.returncode}
    for line in plain_out.splitlines():
        if line.startswith("paint "):
            result["paint"] = parse_pairs(line)
        elif line.startswith("soak "):
            result["soak"] = parse_pairs(line)
    for line in lsan_out.splitlines():
        if line.startswith("soak "):
            result["lsan_soak"] = parse_pairs(line)
    leaked = re.search(r"SUMMARY: AddressSanitizer: (\d+) byte\(s\) leaked", lsan_err)
    result["leaked_bytes"] = int(leaked.group(1)) if leaked else 0
    result["suppressed"] = re.findall(r"^\s*(\d+)\s+(\d+)\s+(\S+)\s*$", lsan_err, re.MULTILINE)
    if plain.returncode != 0:
        result["soak_error"] = plain_err.strip()[-2000:]
    if lsan.returncode != 0 or leaked:
        result["lsan_error"] = lsan_err.strip()[-4000:]
    return result


# The table ---------------------------------------------------------------------------------------

def verdict(ok):
    return "pass" if ok else "FAIL"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build_dir = os.path.abspath(sys.argv[1])
    dayglass = Program("dayglass", os.path.join(build_dir, "dayglass"))
    floor = Program("floor", os.path.join(build_dir, "tools", "bench", "floor", "dayglass_floor"))
    for program in (dayglass, floor):
        if not os.access(program.path, os.X_OK):
            sys.exit(f"bench: {program.path} is not built")

    watcher = MapWatcher()
    session = Session(watcher)
    try:
        mode = "quick" if QUICK else "full"
        print(f"Dayglass bench ({mode}): {STARTUP_RUNS} start-up runs, {IDLE_SECONDS} s idle, "
              f"{PHASE_SECONDS} s clock phase, {SOAK_ITERATIONS:,} soak iterations", flush=True)
        print("  start-up and memory ...", flush=True)
        startup = measure_startup_and_memory(session, [dayglass, floor])
        print(f"  idle cost, both programs at the same time for {IDLE_SECONDS} s ...", flush=True)
        idle = measure_idle(session, [dayglass, floor])
        print(f"  clock phase for {PHASE_SECONDS} s ...", flush=True)
        phase = measure_phase(session, dayglass)
        print("  repaint region and soak (plain and LeakSanitizer builds) ...", flush=True)
        soak = measure_soak(build_dir)
    finally:
        session.close()

    rows = []

    def row(name, ours, theirs, ratio, target, ok):
        rows.append((name, ours, theirs, ratio, target, verdict(ok)))

    d_start = statistics.median(startup["dayglass"]["startup"]) * 1000
    f_start = statistics.median(startup["floor"]["startup"]) * 1000
    row(f"start-up, exec to MapNotify (median of {STARTUP_RUNS})", f"{d_start:.1f} ms",
        f"{f_start:.1f} ms", f"{d_start / f_start:.2f}x", f"<= {STARTUP_TARGET:.1f}x floor",
        d_start <= STARTUP_TARGET * f_start)

    d_rss = round(statistics.median(startup["dayglass"]["rss"]))
    f_rss = round(statistics.median(startup["floor"]["rss"]))
    row(f"memory, RSS {SETTLE_SECONDS} s after map (median)", f"{d_rss:,} KiB", f"{f_rss:,} KiB",
        f"{d_rss / f_rss:.2f}x", f"<= {MEMORY_TARGET:.1f}x floor", d_rss <= MEMORY_TARGET * f_rss)

    d_cpu = idle["dayglass"]["cpu"] * 1000
    f_cpu = idle["floor"]["cpu"] * 1000
    row(f"idle CPU over {IDLE_SECONDS} s, side by side", f"{d_cpu:.1f} ms", f"{f_cpu:.1f} ms",
        f"{d_cpu / f_cpu:.2f}x" if f_cpu else "-", f"<= {IDLE_TARGET:.1f}x floor",
        f_cpu > 0 and d_cpu <= IDLE_TARGET * f_cpu)

    paint = soak.get("paint", {})
    only_clock = (paint.get("only_clock") == "yes"
                  and paint.get("painted_ticks") == paint.get("ticks"))
    row(f"repaint per tick, union over {paint.get('ticks', '?')} ticks",
        f"{paint.get('union', '?')}", "-", "-",
        f"clock panel {paint.get('clock', '?')} only", only_clock)

    delays = phase["delays"]
    phase_ok = (phase["ticks"] >= PHASE_SECONDS - 2 and delays
                and max(delays) <= PHASE_TARGET_MS and not phase["skipped"]
                and not phase["repeated"] and not phase["unreadable"]
                and not phase["wrong_second"])
    delay_text = (f"max {max(delays)} ms, median {statistics.median(delays):g} ms"
                  if delays else "no ticks")
    row(f"clock phase, {phase['ticks']} ticks in {PHASE_SECONDS} s", delay_text, "-", "-",
        f"each <= {PHASE_TARGET_MS} ms", phase_ok)
    row("clock steps", f"{phase['skipped']} skipped, {phase['repeated']} repeated", "-", "-",
        "+1 s each", phase_ok)

    soak_pairs = soak.get("soak", {})
    growth = int(soak_pairs.get("growth_kib", "999999"))
    row(f"soak RSS growth, {SOAK_ITERATIONS:,} x (month, year, tick)", f"{growth} KiB",
        "-", "-", f"<= {SOAK_GROWTH_TARGET_KIB} KiB",
        soak["soak_rc"] == 0 and growth <= SOAK_GROWTH_TARGET_KIB)
    row("soak leaks under LeakSanitizer", f"{soak['leaked_bytes']} bytes", "-", "-", "0 bytes",
        soak["lsan_rc"] == 0 and soak["leaked_bytes"] == 0)

    headers = ("measure", "dayglass", "floor", "ratio", "target", "result")
    widths = [max(len(str(line[i])) for line in rows + [headers]) for i in range(len(headers))]
    print()
    for line in [headers, tuple("-" * width for width in widths)] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(line, widths)).rstrip())
    print()
    print("start-up runs (ms), dayglass: "
          + " ".join(f"{s * 1000:.1f}" for s in startup["dayglass"]["startup"]))
    print("start-up runs (ms), floor:    "
          + " ".join(f"{s * 1000:.1f}" for s in startup["floor"]["startup"]))
    print(f"idle CPU from {idle['dayglass']['source']}; utime+stime from /proc/PID/stat: "
          f"dayglass {idle['dayglass']['stat_cpu'] * 1000:.0f} ms, "
          f"floor {idle['floor']['stat_cpu'] * 1000:.0f} ms")
    print(f"clock delays (ms): {' '.join(str(delay) for delay in delays)}")
    print(f"soak RSS: {soak_pairs.get('rss_warm_kib', '?')} KiB after "
          f"{int(soak_pairs.get('warmup', 0)):,} warm-up iterations, "
          f"{soak_pairs.get('rss_end_kib', '?')} KiB at the end; growth "
          f"{soak_pairs.get('anon_growth_kib', '?')} KiB anonymous, "
          f"{soak_pairs.get('file_growth_kib', '?')} KiB file-backed "
          f"({soak_pairs.get('seconds', '?')} s)")
    if soak["suppressed"]:
        print("LeakSanitizer suppressions used (system libraries): "
              + ", ".join(f"{name} {size} bytes" for _, size, name in soak["suppressed"]))
    for key in ("soak_error", "lsan_error"):
        if key in soak:
            print(f"\n{key.replace('_', ' ')}:\n{soak[key]}")

    failed = [line[0] for line in rows if line[5] != "pass"]
    if failed:
        print(f"\nbench: {len(failed)} row(s) missed the target")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
