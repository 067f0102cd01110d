#!/usr/bin/env python3
"""The Dayglass benchmark driver: measures the program side by side with the floor program and
prints one table. Runs under tools/with-xvfb.sh (an X server, openbox and a D-Bus session).

Usage: run.py BUILD_DIR        (BENCH_QUICK=1 for a short check)

Needs Debian's python3-xlib (tools/install-deps.sh bench) to see the windows being mapped, and
valgrind for the instruction counts.
"""

import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import time

SYSTEM_PYTHON = "/usr/bin/python3"

try:
    import Xlib.protocol.event
    from Xlib import X, Xatom, Xutil
    from Xlib import display as xdisplay
    from Xlib import error as xerror
except ImportError:
    # Debian's python3-xlib is installed for the system's Python; another python3 may come first
    # on PATH.
    if (os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON)
            and os.access(SYSTEM_PYTHON, os.X_OK)):
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
    sys.exit("bench: python3-xlib is missing (tools/install-deps.sh bench)")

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

# Under callgrind: instructions counted from exec to the map, then over this many idle seconds.
CALLGRIND_IDLE_SECONDS = 5 if QUICK else 10
CALLGRIND_TIMEOUT_SECONDS = 120

# While unseen (minimized, on another workspace): wake-ups of the main thread over this long.
UNSEEN_SECONDS = 5 if QUICK else 20
# After the window goes out of sight, before counting: the window manager and Qt settle.
UNSEEN_SETTLE_SECONDS = 1

STARTUP_TARGET = 0.9
STARTUP_INSTRUCTIONS_TARGET = 1.0
MEMORY_TARGET = 1.0
IDLE_CPU_TARGET = 0.7
IDLE_INSTRUCTIONS_TARGET = 0.4
UNSEEN_WAKEUPS_TARGET = 0
# The next wake-up while unseen is at local midnight: as armed, within this much.
NEXT_WAKEUP_SLACK_SECONDS = 2
# Two zones 26 hours apart, whose dates differ at every moment: moving between them turns the
# date. Debian's tzdata holds them.
ZONE_FOLDER = "/usr/share/zoneinfo"
WEST_ZONE = "Etc/GMT+12"
EAST_ZONE = "Etc/GMT-14"
DATE_TURN_TIMEOUT_SECONDS = 5 if QUICK else 10
DATE_TURN_TARGET_MS = 100
SHOWN_AGAIN_TARGET_MS = 100
PHASE_TARGET_MS = 20
SOAK_GROWTH_TARGET_KIB = 100

HERE = os.path.dirname(os.path.abspath(__file__))


# X events ---------------------------------------------------------------------------------------

class MapWatcher:
    """Tells when a process first maps a window, from the X server's own MapNotify.

    Every new child of the root gets StructureNotify selected the moment its CreateNotify
    arrives, so its MapNotify reaches us even after a window manager reparented it into a frame.
    The first mapped window whose _NET_WM_PID is the process's counts."""

    def __init__(self):
        try:
            self.display = xdisplay.Display()
        except xerror.DisplayError:
            sys.exit("bench: cannot open the X display (run under tools/with-xvfb.sh)")
        # Windows may be gone before we look at them: ignore those errors instead of printing.
        self.display.set_error_handler(lambda error, request: None)
        self.root = self.display.screen().root
        self.pid_atom = self.display.intern_atom("_NET_WM_PID")
        self.root.change_attributes(event_mask=X.SubstructureNotifyMask)
        self.display.sync()
        # The window of the last wait_for_map().
        self.window = None

    def drain(self):
        """Drops the events of earlier runs."""
        self.display.sync()
        while self.display.pending_events():
            self.display.next_event()

    def window_pid(self, window):
        try:
            prop = window.get_full_property(self.pid_atom, Xatom.CARDINAL)
        except xerror.XError:
            return None
        return prop.value[0] if prop is not None and len(prop.value) else None

    def wait_for_map(self, pid, timeout=MAP_TIMEOUT_SECONDS):
        """Returns the monotonic time at which a window of the process was mapped, or None."""
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                received = time.monotonic()
                if event.type == X.CreateNotify and event.parent == self.root:
                    event.window.change_attributes(event_mask=X.StructureNotifyMask)
                    self.display.flush()
                elif event.type == X.MapNotify and self.window_pid(event.window) == pid:
                    self.window = event.window
                    return received
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.display], [], [], remaining)


    def wait_for_event(self, window, event_type, timeout=MAP_TIMEOUT_SECONDS):
        """Returns the wall-clock time (epoch seconds) at which the window got the event (MapNotify,
        UnmapNotify), or None."""
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == event_type and event.window == window:
                    return time.time()
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.display], [], [], remaining)

    def ask_window_manager(self, window, message, data):
        """Sends a client message to the root, as pagers and taskbars ask the window manager."""
        event = Xlib.protocol.event.ClientMessage(
            window=window, client_type=self.display.intern_atom(message),
            data=(32, (list(data) + [0] * 5)[:5]))
        self.root.send_event(event, event_mask=X.SubstructureRedirectMask
                             | X.SubstructureNotifyMask)
        self.display.flush()

    def watch_icon_name(self, window):
        """Selects the window's property changes, beside the map and unmap events."""
        window.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
        self.display.sync()

    def icon_name(self, window):
        """The name a taskbar shows for the window (the application title)."""
        for name, kind in (("_NET_WM_ICON_NAME", "UTF8_STRING"), ("WM_ICON_NAME", "STRING")):
            try:
                prop = window.get_full_property(self.display.intern_atom(name),
                                                self.display.intern_atom(kind))
            except xerror.XError:
                prop = None
            if prop is not None and prop.value:
                value = prop.value
                return value.decode(errors="replace") if isinstance(value, bytes) else str(value)
        return None

    def wait_for_icon_name_change(self, window, old, timeout):
        """Returns (epoch seconds when it was told, the new name) once the window's icon name is
        another than old, or None."""
        atoms = {self.display.intern_atom(name) for name in ("_NET_WM_ICON_NAME", "WM_ICON_NAME")}
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                event = self.display.next_event()
                if (event.type == X.PropertyNotify and event.window == window
                        and event.atom in atoms):
                    told = time.time()
                    name = self.icon_name(window)
                    if name is not None and name != old:
                        return told, name
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return None
            select.select([self.display], [], [], remaining)

    def minimize(self, window):
        # ICCCM's request to iconify: WM_CHANGE_STATE with IconicState.
        self.ask_window_manager(window, "WM_CHANGE_STATE", [Xutil.IconicState])

    def activate(self, window):
        # Source 2: a pager or taskbar, which the window manager obeys without focus checks.
        self.ask_window_manager(window, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime])

    def show_workspace(self, index):
        self.ask_window_manager(self.root, "_NET_CURRENT_DESKTOP", [index, X.CurrentTime])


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


def process_cpu_clock(pid):
    """The clock id clock_getcpuclockid() gives for another process on Linux: the scheduler's
    nanosecond count of the whole thread group."""
    return ((~pid) << 3) | 2


def cpu_seconds(pid):
    """CPU time of the process, its ended threads included: summing the threads still there
    would let a thread pool's threads that end during the count take the time they spent before
    it out of the total. Falls back to utime + stime in clock ticks. Returns (seconds, source)."""
    try:
        return time.clock_gettime_ns(process_cpu_clock(pid)) / 1e9, "process CPU clock"
    except OSError:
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


def callgrind_total(path, timeout=30):
    """The instruction count of a callgrind dump, once the dump is written whole."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            with open(path) as dump:
                for line in dump:
                    if line.startswith(("summary:", "totals:")):
                        return int(line.split()[1])
        except OSError:
            pass
        time.sleep(0.2)
    sys.exit(f"bench: callgrind wrote no counts to {path}")


def callgrind_control(option, pid):
    subprocess.run(["callgrind_control", option, str(pid)], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)


def measure_instructions(session, programs):
    """Each program once under callgrind: the instructions from exec to the map of its window (a
    dump at the MapNotify), then those of CALLGRIND_IDLE_SECONDS of idle ticks, counted from
    SETTLE_SECONDS after the map. Counts do not move with the machine's load as times do."""
    results = {}
    for program in programs:
        out = os.path.join(session.scratch, f"callgrind-{program.name}.out")
        env, home = session.environment()
        session.watcher.drain()
        process = subprocess.Popen(
            ["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}", program.path],
            env=env, cwd=home, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        try:
            if session.watcher.wait_for_map(process.pid, CALLGRIND_TIMEOUT_SECONDS) is None:
                sys.exit(f"bench: {program.name} under callgrind mapped no window")
            callgrind_control("--dump=mapped", process.pid)
            startup = callgrind_total(out + ".1")
            time.sleep(SETTLE_SECONDS)
            callgrind_control("--zero", process.pid)
            time.sleep(CALLGRIND_IDLE_SECONDS)
            callgrind_control("--dump=idle", process.pid)
            idle = callgrind_total(out + ".2")
        finally:
            stop(process)
        results[program.name] = {"startup": startup, "idle": idle}
    return results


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


def read_clock_trace(path):
    lines = []
    with open(path, errors="replace") as text:
        for line in text:
            parts = line.rstrip("\n").split(" ", 2)
            if len(parts) == 3 and parts[0] == "dayglass.clock:":
                lines.append((int(parts[1]), parts[2]))
    return lines


def measure_phase(session, dayglass):
    """Dayglass with its clock trace on for PHASE_SECONDS. The first line is the text written
    when the window is first shown, not a tick, so it only serves as the start."""
    trace = os.path.join(session.scratch, "clock-trace.txt")
    process, _ = session.start(dayglass, CLOCK_TRACE, trace)
    time.sleep(PHASE_SECONDS)
    stop(process)
    lines = read_clock_trace(trace)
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


def main_thread_wakeups(pid):
    """Voluntary context switches of the main thread: each is one wait that ended, a wake-up."""
    with open(f"/proc/{pid}/task/{pid}/status") as status:
        for line in status:
            if line.startswith("voluntary_ctxt_switches:"):
                return int(line.split()[1])
    raise RuntimeError(f"no voluntary_ctxt_switches for {pid}")


def count_wakeups(pid):
    before = main_thread_wakeups(pid)
    time.sleep(UNSEEN_SECONDS)
    return main_thread_wakeups(pid) - before


# The calls a thread sleeps in, by x86-64 number: where the timeout is, and whether it is a
# number of milliseconds or the address of a timespec.
SLEEPING_CALLS = {7: (2, "ms"), 271: (2, "timespec"), 232: (3, "ms"), 281: (3, "ms"),
                  441: (3, "timespec")}


def poll_timeout_seconds(pid):
    """The timeout of the call the main thread sleeps in, as it was armed: None for no timeout
    (or no such call), seconds otherwise."""
    with open(f"/proc/{pid}/task/{pid}/syscall") as call:
        fields = call.read().split()
    if not fields or not fields[0].isdigit() or int(fields[0]) not in SLEEPING_CALLS:
        return None
    argument, kind = SLEEPING_CALLS[int(fields[0])]
    value = int(fields[1 + argument], 16)
    if kind == "ms":
        value = value - (1 << 32) if value >= 1 << 31 else value
        return None if value < 0 else value / 1000
    if value == 0:
        return None
    with open(f"/proc/{pid}/mem", "rb") as memory:
        memory.seek(value)
        seconds, nanoseconds = struct.unpack("qq", memory.read(16))
    return seconds + nanoseconds / 1e9


def timer_descriptors_seconds(pid):
    """The time left on each armed timerfd of the process (its fdinfo's it_value)."""
    left = []
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") != "anon_inode:[timerfd]":
                continue
            with open(f"/proc/{pid}/fdinfo/{fd}") as info:
                text = info.read()
        except OSError:
            continue
        match = re.search(r"it_value: \((\d+), (\d+)\)", text)
        if match and (int(match.group(1)) or int(match.group(2))):
            left.append(int(match.group(1)) + int(match.group(2)) / 1e9)
    return left


def next_wakeup_seconds(pid):
    """How long the main thread sleeps unless something it waits for arrives: the timeout of its
    poll or the nearest of its timerfds, whichever is first; None when nothing times it."""
    times = timer_descriptors_seconds(pid)
    timeout = poll_timeout_seconds(pid)
    if timeout is not None:
        times.append(timeout)
    return min(times) if times else None


def seconds_to_local_midnight():
    now = time.time()
    today = time.localtime(now)
    midnight = time.mktime((today.tm_year, today.tm_mon, today.tm_mday + 1, 0, 0, 0, 0, 0, -1))
    return midnight - now


def measure_unseen(session, dayglass):
    """Dayglass with its clock trace on: the main thread's wake-ups over UNSEEN_SECONDS while it
    is seen, minimized and on another workspace; and each time it is shown again, from the X
    server's MapNotify to the clock text set to the time of that moment (the text is set before
    the window paints what the map exposed)."""
    trace = os.path.join(session.scratch, "unseen-trace.txt")
    process, _ = session.start(dayglass, CLOCK_TRACE, trace)
    watcher = session.watcher
    window = watcher.window
    result = {"wakeups": {}, "shown_again_ms": {}, "right_time": {}, "next_wakeup": {},
              "to_midnight": {}}
    try:
        time.sleep(SETTLE_SECONDS)
        result["wakeups"]["visible"] = count_wakeups(process.pid)

        def unseen(name, hide, show):
            watcher.drain()
            hide()
            if watcher.wait_for_event(window, X.UnmapNotify) is None:
                sys.exit(f"bench: the window was not unmapped when {name}")
            time.sleep(UNSEEN_SETTLE_SECONDS)
            result["wakeups"][name] = count_wakeups(process.pid)
            result["next_wakeup"][name] = next_wakeup_seconds(process.pid)
            result["to_midnight"][name] = seconds_to_local_midnight()
            written = len(read_clock_trace(trace))
            show()
            mapped = watcher.wait_for_event(window, X.MapNotify)
            if mapped is None:
                sys.exit(f"bench: the window was not mapped again after {name}")
            deadline = time.monotonic() + MAP_TIMEOUT_SECONDS
            while len(read_clock_trace(trace)) == written and time.monotonic() < deadline:
                time.sleep(0.05)
            after = read_clock_trace(trace)[written:]
            if not after:
                sys.exit(f"bench: the clock did not change when shown again after {name}")
            ms, text = after[0]
            # The program may set it before the driver has read the MapNotify: 0 then.
            result["shown_again_ms"][name] = max(0.0, ms - mapped * 1000)
            result["right_time"][name] = seconds_of_day(text) == seconds_of_day(
                time.strftime("%H:%M:%S", time.localtime(ms // 1000)))
            time.sleep(SETTLE_SECONDS)

        unseen("minimized", lambda: watcher.minimize(window), lambda: watcher.activate(window))
        unseen("on another workspace", lambda: watcher.show_workspace(1),
               lambda: watcher.show_workspace(0))
    finally:
        stop(process)
    return result


def measure_date_turns(session, dayglass):
    """Dayglass minimized in a mount namespace of its own (zonenamespace.py), whose /etc/localtime
    the bench can change: how long after the time zone changes, and after the clock is set, the
    date in the taskbar (the window's icon name, as the X server tells it) turns. The clock is
    set to the time it reads, so that the machine's clock does not move (under a microsecond
    back); the date turns then because the zone was changed before where no file watch sees it
    (a bind mount), which only a program reading its zone anew notices. Setting the clock needs
    CAP_SYS_TIME (root)."""
    result = {"zone_ms": None, "zone_note": "", "clock_set_ms": None, "clock_set_note": "",
              "titles": []}
    zones = [os.path.join(ZONE_FOLDER, zone) for zone in (WEST_ZONE, WEST_ZONE, EAST_ZONE)]
    if not all(os.path.exists(zone) for zone in zones):
        result["zone_note"] = result["clock_set_note"] = f"no {ZONE_FOLDER} (tzdata)"
        return result
    scratch = os.path.join(session.scratch, "zones")
    os.makedirs(scratch)
    west, west_again, east = (shutil.copy(zone, os.path.join(scratch, name))
                              for zone, name in zip(zones, ("west", "west-again", "east")))
    namespace = ["unshare", "--mount"]
    if os.geteuid() != 0:
        namespace = ["unshare", "--user", "--map-root-user", "--mount"]
    env, home = session.environment()
    # The C library reads /etc/localtime only when TZ is not set.
    env.pop("TZ", None)
    watcher = session.watcher
    watcher.drain()
    helper = subprocess.Popen(
        namespace + [SYSTEM_PYTHON if os.access(SYSTEM_PYTHON, os.X_OK) else sys.executable,
                     os.path.join(HERE, "zonenamespace.py"), scratch, west, dayglass.path],
        env=env, cwd=home, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
        stderr=subprocess.DEVNULL, text=True)

    def ask(command):
        helper.stdin.write(command + "\n")
        helper.stdin.flush()
        return helper.stdout.readline().strip()

    try:
        started = helper.stdout.readline().strip()
        if not started.startswith("pid "):
            note = started or f"{' '.join(namespace)} failed"
            result["zone_note"] = result["clock_set_note"] = note
            return result
        pid = int(started.split()[1])
        if watcher.wait_for_map(pid) is None:
            sys.exit("bench: dayglass in its zone namespace mapped no window")
        window = watcher.window
        watcher.watch_icon_name(window)
        time.sleep(SETTLE_SECONDS)
        title = watcher.icon_name(window)
        result["titles"].append(title)
        watcher.drain()
        watcher.minimize(window)
        if watcher.wait_for_event(window, X.UnmapNotify) is None:
            sys.exit("bench: the window was not unmapped when minimized")
        time.sleep(UNSEEN_SETTLE_SECONDS)

        answer = ask(f"zone {east}")
        if not answer.startswith("done "):
            result["zone_note"] = answer
        else:
            renamed = float(answer.split()[1])
            turned = watcher.wait_for_icon_name_change(window, title, DATE_TURN_TIMEOUT_SECONDS)
            if turned is None:
                result["zone_note"] = f"none within {DATE_TURN_TIMEOUT_SECONDS} s"
            else:
                result["zone_ms"] = (turned[0] - renamed) * 1000
                title = turned[1]
                result["titles"].append(title)

        answer = ask(f"hidden {west_again}")
        if answer != "done":
            result["clock_set_note"] = answer
            return result
        try:
            set_at = time.time()
            time.clock_settime_ns(time.CLOCK_REALTIME, time.clock_gettime_ns(time.CLOCK_REALTIME))
        except PermissionError:
            result["clock_set_note"] = "needs CAP_SYS_TIME (root)"
            return result
        turned = watcher.wait_for_icon_name_change(window, title, DATE_TURN_TIMEOUT_SECONDS)
        if turned is None:
            result["clock_set_note"] = f"none within {DATE_TURN_TIMEOUT_SECONDS} s"
        else:
            result["clock_set_ms"] = (turned[0] - set_at) * 1000
            result["titles"].append(turned[1])
    finally:
        if helper.poll() is None:
            try:
                ask("stop")
            except (BrokenPipeError, OSError):
                pass
            try:
                helper.wait(timeout=10)
            except subprocess.TimeoutExpired:
                helper.kill()
                helper.wait()
    return result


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


def measure(build_dir, dayglass, floor):
    """Runs every measurement, telling as it goes; returns what they gave."""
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
        print(f"  wake-ups while unseen, {UNSEEN_SECONDS} s each ...", flush=True)
        unseen = measure_unseen(session, dayglass)
        print("  the date while minimized after a zone change and a clock set ...", flush=True)
        date_turns = measure_date_turns(session, dayglass)
        print("  instructions under callgrind, one program after the other ...", flush=True)
        instructions = measure_instructions(session, [dayglass, floor])
    finally:
        session.close()
    return {"startup": startup, "idle": idle, "phase": phase, "soak": soak,
            "instructions": instructions, "unseen": unseen, "date_turns": date_turns}


# The table ---------------------------------------------------------------------------------------

def verdict(ok):
    """pass or FAIL; None for a row that could not be measured here, which fails nothing."""
    return "skip" if ok is None else "pass" if ok else "FAIL"


def ratio_text(ratio, target):
    """The ratio with as many decimals as it takes for the printed figure to meet the target
    exactly when the ratio does: 0.504 against 0.5 prints as 0.504x, not 0.50x."""
    for decimals in range(2, 13):
        text = f"{ratio:.{decimals}f}"
        if (float(text) <= target) == (ratio <= target):
            break
    return f"{text}x"


def table_rows(results):
    """One row per measure: name, dayglass, floor, ratio, target, result."""
    startup, idle, phase, soak = (results[key] for key in ("startup", "idle", "phase", "soak"))
    rows = []

    def row(name, ours, theirs, ratio, target, ok):
        rows.append((name, ours, theirs, ratio, target, verdict(ok)))

    d_start = statistics.median(startup["dayglass"]["startup"]) * 1000
    f_start = statistics.median(startup["floor"]["startup"]) * 1000
    row(f"start-up, exec to MapNotify (median of {STARTUP_RUNS})", f"{d_start:.1f} ms",
        f"{f_start:.1f} ms", ratio_text(d_start / f_start, STARTUP_TARGET),
        f"<= {STARTUP_TARGET:.1f}x floor",
        d_start <= STARTUP_TARGET * f_start)

    d_rss = round(statistics.median(startup["dayglass"]["rss"]))
    f_rss = round(statistics.median(startup["floor"]["rss"]))
    row(f"memory, RSS {SETTLE_SECONDS} s after map (median)", f"{d_rss:,} KiB", f"{f_rss:,} KiB",
        ratio_text(d_rss / f_rss, MEMORY_TARGET), f"<= {MEMORY_TARGET:.1f}x floor",
        d_rss <= MEMORY_TARGET * f_rss)

    counts = results["instructions"]
    d_ir, f_ir = counts["dayglass"]["startup"], counts["floor"]["startup"]
    row("start-up instructions, exec to MapNotify (callgrind)", f"{d_ir / 1e6:.1f} M",
        f"{f_ir / 1e6:.1f} M", ratio_text(d_ir / f_ir, STARTUP_INSTRUCTIONS_TARGET),
        f"<= {STARTUP_INSTRUCTIONS_TARGET:.1f}x floor", d_ir <= STARTUP_INSTRUCTIONS_TARGET * f_ir)

    d_cpu = idle["dayglass"]["cpu"] * 1000
    f_cpu = idle["floor"]["cpu"] * 1000
    row(f"idle CPU over {IDLE_SECONDS} s, side by side", f"{d_cpu:.1f} ms", f"{f_cpu:.1f} ms",
        ratio_text(d_cpu / f_cpu, IDLE_CPU_TARGET) if f_cpu else "-",
        f"<= {IDLE_CPU_TARGET:.1f}x floor", f_cpu > 0 and d_cpu <= IDLE_CPU_TARGET * f_cpu)

    d_idle_ir, f_idle_ir = counts["dayglass"]["idle"], counts["floor"]["idle"]
    row(f"idle instructions over {CALLGRIND_IDLE_SECONDS} s (callgrind)",
        f"{d_idle_ir / 1e6:.2f} M", f"{f_idle_ir / 1e6:.2f} M",
        ratio_text(d_idle_ir / f_idle_ir, IDLE_INSTRUCTIONS_TARGET),
        f"<= {IDLE_INSTRUCTIONS_TARGET:.1f}x floor",
        d_idle_ir <= IDLE_INSTRUCTIONS_TARGET * f_idle_ir)

    paint = soak.get("paint", {})
    only_clock = (paint.get("only_clock") == "yes"
                  and paint.get("painted_ticks") == paint.get("ticks"))
    row(f"repaint per tick, union over {paint.get('ticks', '?')} ticks",
        f"{paint.get('union', '?')}", "-", "-",
        f"clock panel {paint.get('clock', '?')} only", only_clock)

    # Each row is judged by its own figure: how late the texts came, and how they stepped.
    delays = phase["delays"]
    phase_ok = (phase["ticks"] >= PHASE_SECONDS - 2 and bool(delays)
                and max(delays) <= PHASE_TARGET_MS)
    delay_text = (f"max {max(delays)} ms, median {statistics.median(delays):g} ms"
                  if delays else "no ticks")
    row(f"clock phase, {phase['ticks']} ticks in {PHASE_SECONDS} s", delay_text, "-", "-",
        f"each <= {PHASE_TARGET_MS} ms", phase_ok)
    steps_text = f"{phase['skipped']} skipped, {phase['repeated']} repeated"
    if phase["unreadable"]:
        steps_text += f", {phase['unreadable']} unreadable"
    if phase["wrong_second"]:
        steps_text += f", {phase['wrong_second']} off their second"
    steps_ok = (bool(delays) and not phase["skipped"] and not phase["repeated"]
                and not phase["unreadable"] and not phase["wrong_second"])
    row("clock steps", steps_text, "-", "-", "+1 s each, in their second", steps_ok)

    unseen = results["unseen"]
    for name in ("minimized", "on another workspace"):
        wakeups = unseen["wakeups"][name]
        row(f"wake-ups over {UNSEEN_SECONDS} s, {name} (main thread)", f"{wakeups}", "-", "-",
            f"{UNSEEN_WAKEUPS_TARGET}", wakeups <= UNSEEN_WAKEUPS_TARGET)
    for name in ("minimized", "on another workspace"):
        wakeup = unseen["next_wakeup"][name]
        midnight = unseen["to_midnight"][name]
        row(f"next wake-up, {name} (main thread, as armed)",
            "none" if wakeup is None else f"in {wakeup:,.0f} s", "-", "-",
            f"local midnight, in {midnight:,.0f} s",
            wakeup is not None and abs(wakeup - midnight) <= NEXT_WAKEUP_SLACK_SECONDS)
    turns = results["date_turns"]
    for key, event in (("zone", "time zone changed"), ("clock_set", "clock set")):
        delay = turns[f"{key}_ms"]
        note = turns[f"{key}_note"]
        measured = delay is not None or note.startswith("none within")
        row(f"minimized, {event}: to the new date in the taskbar",
            f"{delay:.0f} ms" if delay is not None else note, "-", "-",
            f"<= {DATE_TURN_TARGET_MS} ms",
            (delay is not None and delay <= DATE_TURN_TARGET_MS) if measured else None)
    for name, shown_again in (("minimized", "restored"),
                              ("on another workspace", "back on its workspace")):
        delay = unseen["shown_again_ms"][name]
        right = unseen["right_time"][name]
        row(f"{shown_again}: map to the time now shown",
            f"{delay:.0f} ms" + ("" if right else ", wrong second"), "-", "-",
            f"<= {SHOWN_AGAIN_TARGET_MS} ms, that second", right and delay <= SHOWN_AGAIN_TARGET_MS)

    growth = int(soak.get("soak", {}).get("growth_kib", "999999"))
    row(f"soak RSS growth, {SOAK_ITERATIONS:,} x (month, year, tick)", f"{growth} KiB",
        "-", "-", f"<= {SOAK_GROWTH_TARGET_KIB} KiB",
        soak["soak_rc"] == 0 and growth <= SOAK_GROWTH_TARGET_KIB)
    row("soak leaks under LeakSanitizer", f"{soak['leaked_bytes']} bytes", "-", "-", "0 bytes",
        soak["lsan_rc"] == 0 and soak["leaked_bytes"] == 0)
    return rows


def print_table(rows):
    headers = ("measure", "dayglass", "floor", "ratio", "target", "result")
    widths = [max(len(str(line[i])) for line in rows + [headers]) for i in range(len(headers))]
    print()
    for line in [headers, tuple("-" * width for width in widths)] + rows:
        print("  ".join(str(cell).ljust(width) for cell, width in zip(line, widths)).rstrip())
    print()


def print_details(results):
    """The single runs and readings behind the table."""
    startup, idle, phase, soak = (results[key] for key in ("startup", "idle", "phase", "soak"))
    print("start-up runs (ms), dayglass: "
          + " ".join(f"{s * 1000:.1f}" for s in startup["dayglass"]["startup"]))
    print("start-up runs (ms), floor:    "
          + " ".join(f"{s * 1000:.1f}" for s in startup["floor"]["startup"]))
    print(f"idle CPU from {idle['dayglass']['source']}; utime+stime from /proc/PID/stat: "
          f"dayglass {idle['dayglass']['stat_cpu'] * 1000:.0f} ms, "
          f"floor {idle['floor']['stat_cpu'] * 1000:.0f} ms")
    print(f"clock delays (ms): {' '.join(str(delay) for delay in phase['delays'])}")
    titles = results["date_turns"]["titles"]
    if titles:
        print("taskbar dates in the zone namespace: " + " -> ".join(str(t) for t in titles))
    wakeups = results["unseen"]["wakeups"]
    print(f"main-thread wake-ups over {UNSEEN_SECONDS} s: "
          + ", ".join(f"{name} {count}" for name, count in wakeups.items()))
    soak_pairs = soak.get("soak", {})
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


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build_dir = os.path.abspath(sys.argv[1])
    dayglass = Program("dayglass", os.path.join(build_dir, "dayglass"))
    floor = Program("floor", os.path.join(build_dir, "tools", "bench", "dayglass_floor"))
    for program in (dayglass, floor):
        if not os.access(program.path, os.X_OK):
            sys.exit(f"bench: {program.path} is not built")

    results = measure(build_dir, dayglass, floor)
    rows = table_rows(results)
    print_table(rows)
    print_details(results)
    failed = [line[0] for line in rows if line[5] == "FAIL"]
    if failed:
        print(f"\nbench: {len(failed)} row(s) missed the target")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
