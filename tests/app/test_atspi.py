#!/usr/bin/env python3
"""Reads the running program through the accessibility bus, as a screen reader does.

Usage: test_atspi.py <path to dayglass>

Needs an X server and a D-Bus session (tools/with-xvfb.sh gives both); exits 77, the skip code,
without them. Starts the accessibility bus and its registry in that session unless they run
already, starts the program in a US English locale with no settings file, and finds on the bus
today's month name, the year in the year spinner, the day number and weekday on the day page
(exposed while hidden), the whole date as the grid's name, and a clock text that ticks. Then the
window as a frame with a status bar, and the held date as the current tab's name and the
spinner's description, also after a tab change and a year change made through the bus. Last it
moves the program through awkward months with the year spinner and the month tabs, as a screen
reader user can, and reads the grid cell by cell as a table against a Gregorian calendar computed
here. It also checks that the tab list holds only its twelve tabs and that the year's text is
read-only. Then it presses keys as a user does (the accessibility registry types them) and
listens to the events a screen reader hears: the Menu key and Return on "Page Mode" show the day
page with its two texts in reading order, change the window's description to the mode's name
and the page's texts and tell the item's new mark; one press of Up in the year spinner gives one
value change and no caret move, so that the new year is said once. The menu opened by a right
click has its first item active, and its check items read as check boxes with their mark, checked
or not; the About window opens named by its title and described by its two captions.
"""

import calendar

import datetime
import importlib.util
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77
DEADLINE = 20.0
CLOCK_TICK_DEADLINE = 3.0
POLL_INTERVAL = 0.1

# Fixed English names: the expected texts must not depend on the locale this script runs in.
MONTHS = ("January", "February", "March", "April", "May", "June", "July", "August",
          "September", "October", "November", "December")
WEEKDAYS = ("Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday")
SHORT_WEEKDAYS_FROM_SUNDAY = ("Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat")
# (year, month, why it is awkward)
AWKWARD_MONTHS = (
    (2024, 2, "February of a leap year starting on a Thursday"),
    (2024, 3, "a month needing six weeks"),
    (2026, 2, "a February of exactly four weeks"),
    (1800, 1, "the first month of the year range"),
    (3000, 12, "the last month of the year range"),
)
CLOCK = re.compile(r"\d{1,2}:\d{2}:\d{2}( AM| PM)?")
# X keysyms of the keys pressed.
KEY_MENU, KEY_RETURN, KEY_UP, KEY_ESCAPE = 0xff67, 0xff0d, 0xff52, 0xff1b

A11Y_BUS = "org.a11y.Bus"
REGISTRY = "org.a11y.atspi.Registry"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def find_helper(name):
    """at-spi2-core's daemons live outside PATH, where the distribution puts them."""
    found = shutil.which(name)
    if found:
        return found
    for directory in ("/usr/libexec", "/usr/lib/at-spi2-core", "/usr/lib/at-spi2",
                      "/usr/lib/x86_64-linux-gnu/at-spi2-core"):
        candidate = os.path.join(directory, name)
        if os.access(candidate, os.X_OK):
            return candidate
    fail(name + " not found; install at-spi2-core")
    return None


def wait_until(condition, deadline, what):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        result = condition()
        if result:
            return result
        time.sleep(POLL_INTERVAL)
    fail("timed out waiting for " + what)
    return None


class Buses:
    """The session bus, and the accessibility bus once its launcher answers."""

    def __init__(self):
        from gi.repository import Gio, GLib
        self.Gio, self.GLib = Gio, GLib
        self.session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.a11y = None

    def _call(self, connection, name, path, interface, method, arguments=None):
        try:
            reply = connection.call_sync(name, path, interface, method, arguments, None,
                                         self.Gio.DBusCallFlags.NO_AUTO_START, 1000, None)
        except self.GLib.Error:
            return None
        return reply.unpack()

    def has_owner(self, connection, name):
        reply = self._call(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner",
                           self.GLib.Variant("(s)", (name,)))
        return bool(reply and reply[0])

    def connect_a11y(self):
        reply = self._call(self.session, A11Y_BUS, "/org/a11y/bus", A11Y_BUS, "GetAddress")
        if not reply or not reply[0]:
            return None
        flags = (self.Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                 | self.Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
        self.a11y = self.Gio.DBusConnection.new_for_address_sync(reply[0], flags, None, None)
        return self.a11y


def start_accessibility_bus(buses, started):
    if not buses.has_owner(buses.session, A11Y_BUS):
        started.append(subprocess.Popen(
            [find_helper("at-spi-bus-launcher"), "--launch-immediately"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_until(lambda: buses.has_owner(buses.session, A11Y_BUS), DEADLINE,
                   "the accessibility bus launcher")
    wait_until(buses.connect_a11y, DEADLINE, "the accessibility bus address")
    if not buses.has_owner(buses.a11y, REGISTRY):
        started.append(subprocess.Popen([find_helper("at-spi2-registryd")],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wait_until(lambda: buses.has_owner(buses.a11y, REGISTRY), DEADLINE,
                   "the accessibility registry")


def start_program(binary, config_home, log):
    environment = dict(os.environ)
    for name in ("LC_ALL", "LC_TIME", "LANGUAGE", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR"):
        environment.pop(name, None)
    environment.update({
        "QT_QPA_PLATFORM": "xcb",
        "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
        "QT_ACCESSIBILITY": "1",
        # Qt reads the locale's name from the environment; no generated system locale needed.
        "LANG": "en_US.UTF-8",
        "XDG_CONFIG_HOME": config_home,
    })
    return subprocess.Popen([binary], env=environment, stdout=log, stderr=log)


def application_of(pid):
    import pyatspi
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        try:
            if application is not None and application.get_process_id() == pid:
                return application
        except Exception:  # an application that left the bus meanwhile
            continue
    return None


def walk(accessible):
    """Every accessible below this one, hidden ones included, read afresh from the program."""
    accessible.clearCache()
    yield accessible
    for index in range(accessible.childCount):
        child = accessible.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)


def snapshot(application):
    """What a screen reader would read: (role name, name, value, parent) of each accessible."""
    import pyatspi
    items = []
    for accessible in walk(application):
        value = None
        if accessible.getRole() == pyatspi.ROLE_SPIN_BUTTON:
            try:
                value = accessible.queryValue().currentValue
            except NotImplementedError:
                pass
        items.append((accessible.getRole(), accessible.name, value, accessible.parent))
    return items


def long_date(date):
    return "%s, %s %d, %d" % (WEEKDAYS[date.weekday()], MONTHS[date.month - 1], date.day,
                              date.year)


def findings_for(items, date):
    """Which of today's texts are missing; empty when the program shows this date throughout."""
    import pyatspi
    labels = [(name, parent) for role, name, _, parent in items if role == pyatspi.ROLE_LABEL]
    spinners = [(name, value) for role, name, value, _ in items
                if role == pyatspi.ROLE_SPIN_BUTTON]
    names = {name for _, name, _, _ in items}
    missing = []
    if not any(name == MONTHS[date.month - 1] for name, _ in labels):
        missing.append("month name label %r" % MONTHS[date.month - 1])
    if ("Select Year", float(date.year)) not in spinners:
        missing.append("spinner 'Select Year' with value %d (found %r)" % (date.year, spinners))
    # The day page: both labels side by side in one panel.
    day_parents = [parent for name, parent in labels if name == str(date.day)]
    weekday_parents = [parent for name, parent in labels if name == WEEKDAYS[date.weekday()]]
    if not any(day == weekday for day in day_parents for weekday in weekday_parents):
        missing.append("day page labels %r and %r" % (str(date.day), WEEKDAYS[date.weekday()]))
    if long_date(date) not in names:
        missing.append("grid named %r" % long_date(date))
    return missing


def clock_texts(items):
    import pyatspi
    return [name for role, name, _, _ in items
            if role == pyatspi.ROLE_LABEL and CLOCK.fullmatch(name or "")]


def check_program(program, started_on):
    def registered():
        if program.poll() is not None:
            fail("dayglass exited with %d before it appeared on the bus" % program.returncode)
        return application_of(program.pid)

    application = wait_until(registered, DEADLINE, "dayglass on the accessibility desktop")
    if application.name != "dayglass":
        fail("application on the bus is named %r, not 'dayglass'" % application.name)

    # Around midnight the program may show either the day the run began or the next one.
    missing = ["nothing read yet"]
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        items = snapshot(application)
        dates = sorted({started_on, datetime.date.today()})
        results = [findings_for(items, date) for date in dates]
        if any(not result for result in results):
            break
        missing = results[-1]
        time.sleep(POLL_INTERVAL)
    else:
        fail("not found on the accessibility bus: " + "; ".join(missing))

    first = wait_until(lambda: clock_texts(snapshot(application)), DEADLINE, "a clock text")
    if len(first) != 1:
        fail("expected one clock text, found %r" % first)
    ticked = wait_until(lambda: [text for text in clock_texts(snapshot(application))
                                 if text != first[0]],
                        CLOCK_TICK_DEADLINE, "the clock text to change from %r" % first[0])
    print("read: month, year, day page, grid %r; clock %r then %r"
          % (long_date(started_on), first[0], ticked[0]))


def accessibles_with_role(application, role):
    return [accessible for accessible in walk(application) if accessible.getRole() == role]


def the_one(application, role, what):
    found = accessibles_with_role(application, role)
    if len(found) != 1:
        fail("expected one %s, found %d" % (what, len(found)))
    return found[0]


def show_month(application, year, month):
    """Chooses the year with the spinner, then the month with its tab, as a screen reader can."""
    import pyatspi
    spinner = the_one(application, pyatspi.ROLE_SPIN_BUTTON, "year spinner")
    spinner.queryValue().currentValue = float(year)
    tab_list = the_one(application, pyatspi.ROLE_PAGE_TAB_LIST, "month tab strip")
    tabs = [tab_list.getChildAtIndex(index) for index in range(tab_list.childCount)]
    tabs = [tab for tab in tabs if tab is not None and tab.getRole() == pyatspi.ROLE_PAGE_TAB]
    if len(tabs) != 12:
        fail("expected 12 month tabs, found %d" % len(tabs))
    tabs[month - 1].queryAction().doAction(0)

    held = re.compile(r"\w+, %s \d{1,2}, %d" % (MONTHS[month - 1], year))

    def shown():
        grid = the_one(application, pyatspi.ROLE_TABLE, "month grid")
        grid.clearCache()
        return grid if held.fullmatch(grid.name or "") else None
    return wait_until(shown, DEADLINE, "the grid to show %s %d" % (MONTHS[month - 1], year))


def read_cell(cell):
    import pyatspi
    cell.clearCache()
    return cell.name, cell.description, cell.getState().contains(pyatspi.STATE_SELECTED)


def month_table_findings(grid, year, month):
    """How the grid, read as a table, differs from the Gregorian month; empty when it agrees."""
    import pyatspi
    weeks = calendar.Calendar(firstweekday=calendar.SUNDAY).monthdayscalendar(year, month)
    table = grid.queryTable()
    findings = []
    if (table.nRows, table.nColumns) != (len(weeks), 7):
        return ["%d rows and %d columns, not %d and 7"
                % (table.nRows, table.nColumns, len(weeks))]
    headings = tuple(table.getColumnHeader(column).name for column in range(7))
    if headings != SHORT_WEEKDAYS_FROM_SUNDAY:
        findings.append("column headers %r" % (headings,))
    selected = []
    for row, week in enumerate(weeks):
        for column, day in enumerate(week):
            name, description, is_selected = read_cell(table.getAccessibleAt(row, column))
            expected = (str(day), long_date(datetime.date(year, month, day))) if day else ("", "")
            if (name, description) != expected:
                findings.append("cell (%d, %d) reads %r, not %r"
                                % (row, column, (name, description), expected))
            if is_selected:
                selected.append(day)
    if len(selected) != 1 or not selected[0]:
        findings.append("selected cells %r, not one day" % selected)
    elif grid.name != long_date(datetime.date(year, month, selected[0])):
        findings.append("grid named %r while day %d is selected" % (grid.name, selected[0]))
    states = grid.getState()
    if states.contains(pyatspi.STATE_SENSITIVE) or states.contains(pyatspi.STATE_FOCUSABLE):
        findings.append("the grid takes input or focus")
    return findings


def check_month_table(program):
    application = application_of(program.pid)
    for year, month, why in AWKWARD_MONTHS:
        grid = show_month(application, year, month)
        findings = month_table_findings(grid, year, month)
        if findings:
            fail("%s %d (%s): %s" % (MONTHS[month - 1], year, why, "; ".join(findings)))
        print("read: %s %d as a table of %d weeks, %r selected"
              % (MONTHS[month - 1], year, grid.queryTable().nRows, grid.name))

def tab_names(application):
    import pyatspi
    return [tab.name for tab in accessibles_with_role(application, pyatspi.ROLE_PAGE_TAB)]


def spoken_date_findings(application, date):
    """What is missing of the held date as a screen reader speaks it; empty when all is there."""
    import pyatspi
    expected_tabs = [long_date(date) if month == date.month else MONTHS[month - 1]
                     for month in range(1, 13)]
    missing = []
    tabs = tab_names(application)
    if tabs != expected_tabs:
        missing.append("tab names %r (found %r)" % (expected_tabs, tabs))
    spinners = [(spinner.name, spinner.description)
                for spinner in accessibles_with_role(application, pyatspi.ROLE_SPIN_BUTTON)]
    if spinners != [("Select Year", long_date(date))]:
        missing.append("spinner 'Select Year' described as %r (found %r)"
                       % (long_date(date), spinners))
    return missing


def wait_for_spoken_date(application, dates, what):
    missing = ["nothing read yet"]
    end = time.monotonic() + DEADLINE
    while time.monotonic() < end:
        for date in dates:
            missing = spoken_date_findings(application, date)
            if not missing:
                return date
        time.sleep(POLL_INTERVAL)
    fail("%s: %s" % (what, "; ".join(missing)))
    return None


def check_window_roles(application):
    """A frame named after the program, holding a status bar with the month and the clock."""
    import pyatspi
    frames = [child for child in (application.getChildAtIndex(index)
                                  for index in range(application.childCount))
              if child is not None and child.getRole() == pyatspi.ROLE_FRAME]
    if [frame.name for frame in frames] != ["Dayglass"]:
        fail("expected one frame named 'Dayglass' (found %r)" % [f.name for f in frames])
    bars = accessibles_with_role(frames[0], pyatspi.ROLE_STATUS_BAR)
    if len(bars) != 1:
        fail("expected one status bar in the frame, found %d" % len(bars))
    texts = [child.name for child in walk(bars[0]) if child.getRole() == pyatspi.ROLE_LABEL]
    if len(texts) != 2 or texts[0] not in MONTHS or not CLOCK.fullmatch(texts[1] or ""):
        fail("status bar should read the month and the clock, reads %r" % texts)


def check_only_what_is_there(application):
    """The tab list counts its twelve tabs and nothing hidden; the year's text is read-only."""
    import pyatspi
    tab_list = the_one(application, pyatspi.ROLE_PAGE_TAB_LIST, "month tab strip")
    tab_list.clearCache()
    roles = [tab_list.getChildAtIndex(index).getRole() for index in range(tab_list.childCount)]
    if roles != [pyatspi.ROLE_PAGE_TAB] * 12:
        fail("the tab list should hold the 12 tabs only, holds %r" % roles)
    spinner = the_one(application, pyatspi.ROLE_SPIN_BUTTON, "year spinner")
    states = spinner.getState()
    if not states.contains(pyatspi.STATE_READ_ONLY) or states.contains(pyatspi.STATE_EDITABLE):
        fail("the year spinner's text should be read-only")
    grid = the_one(application, pyatspi.ROLE_TABLE, "month grid")
    if not grid.getState().contains(pyatspi.STATE_SHOWING):
        fail("the grid should be showing while Page Mode is off")
    print("read: 12 tabs and nothing else, a read-only year, the grid showing")


def check_spoken_date(program, started_on):
    """The held date is what a screen reader hears on the current tab and on the spinner, and
    follows a tab change and a year change made through the bus, as a screen reader would."""
    import pyatspi
    application = application_of(program.pid)
    check_window_roles(application)
    check_only_what_is_there(application)
    held = wait_for_spoken_date(application, sorted({started_on, datetime.date.today()}),
                                "the held date at start")

    # January and March have every day, so the day stays.
    month = 3 if held.month == 1 else 1
    tab = accessibles_with_role(application, pyatspi.ROLE_PAGE_TAB)[month - 1]
    tab.queryAction().doAction(0)
    held = held.replace(month=month)
    wait_for_spoken_date(application, [held], "after choosing the %s tab" % MONTHS[month - 1])
    captions = [child.name for child in accessibles_with_role(application, pyatspi.ROLE_PAGE_TAB)]
    if captions[month % 12] != MONTHS[month % 12]:
        fail("the tab after the current one should be named %r, is %r"
             % (MONTHS[month % 12], captions[month % 12]))

    spinner = accessibles_with_role(application, pyatspi.ROLE_SPIN_BUTTON)[0]
    spinner.queryValue().currentValue = float(held.year + 1)
    held = held.replace(year=held.year + 1)
    wait_for_spoken_date(application, [held], "after stepping the year")
    print("spoken: tabs and spinner %r after a tab and a year change" % long_date(held))


class Events:
    """The program's accessibility events, as a screen reader receives them: (type, role, name,
    detail1) of each, from the moment of the last clear()."""

    TYPES = ("object:property-change:accessible-value",
             "object:property-change:accessible-description", "object:state-changed:showing",
             "object:state-changed:checked", "object:state-changed:focused",
             "object:text-caret-moved", "window:activate")

    def __init__(self):
        import pyatspi
        from gi.repository import GLib
        self.context = GLib.MainContext.default()
        self.received = []
        # The accessible each event came from, in the same order.
        self.sources = []
        # Registered before the program starts, so that it sends these from the first.
        for kind in self.TYPES:
            pyatspi.Registry.registerEventListener(self._receive, kind)

    def _receive(self, event):
        try:
            source = (event.source.getRole(), event.source.name)
        except Exception:  # an accessible that went away meanwhile
            source = (None, None)
        self.received.append((event.type,) + source + (event.detail1,))
        self.sources.append(event.source)

    def pump(self):
        while self.context.iteration(False):
            pass

    def clear(self):
        self.pump()
        self.received = []
        self.sources = []

    def source_of(self, kind, role):
        """The accessible of the last such event: a pop-up menu is no child of the application."""
        self.pump()
        found = [source for event, source in zip(self.received, self.sources)
                 if event[0] == kind and event[1] == role]
        return found[-1] if found else None

    def of(self, kind, role=None):
        self.pump()
        return [event for event in self.received
                if event[0] == kind and (role is None or event[1] == role)]

    def wait_for(self, kind, role, what):
        return wait_until(lambda: self.of(kind, role), DEADLINE, what)


def has_state(events, accessible, state):
    """The state as the program tells it now: not a cached one that no event has updated yet."""
    events.pump()
    accessible.clearCache()
    return accessible.getState().contains(state)


def press(keysym):
    import pyatspi
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)


def frame_of(application):
    import pyatspi
    frames = [child for child in (application.getChildAtIndex(index)
                                  for index in range(application.childCount))
              if child is not None and child.getRole() == pyatspi.ROLE_FRAME]
    return frames[0] if len(frames) == 1 else None


def showing_texts_in_reading_order(frame):
    """The labels a flat review reads, line by line from the top and left to right."""
    import pyatspi
    found = []
    for accessible in walk(frame):
        states = accessible.getState()
        if accessible.getRole() != pyatspi.ROLE_LABEL or not states.contains(pyatspi.STATE_SHOWING):
            continue
        extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        found.append((extents.y, extents.x, extents.height, accessible.name))
    found.sort()
    return [name for _, _, _, name in found], found


def switch_page_mode(events, application, frame, switched_on):
    """Menu, then Return on the menu's first item, "Page Mode"; returns the new description. The
    item tells its new mark before the window is active again, while a screen reader still has
    the item in hand."""
    import pyatspi
    events.clear()
    press(KEY_MENU)
    events.wait_for("object:state-changed:showing", pyatspi.ROLE_POPUP_MENU, "the pop-up menu")
    events.clear()
    press(KEY_RETURN)
    events.wait_for("window:activate", pyatspi.ROLE_FRAME, "the window active after the menu")
    events.wait_for("object:property-change:accessible-description", pyatspi.ROLE_FRAME,
                    "a new description of the window")
    told = [(index, detail) for index, (kind, role, name, detail) in enumerate(events.received)
            if kind == "object:state-changed:checked" and name == "Page Mode"]
    activated = [index for index, (kind, _, _, _) in enumerate(events.received)
                 if kind == "window:activate"]
    if not told or told[-1][1] != int(switched_on) or told[-1][0] > activated[0]:
        fail("Return on Page Mode should tell the item %s before the window is active again, "
             "told: %r" % ("checked" if switched_on else "unchecked", events.received))
    frame.clearCache()
    return frame.description


def check_page_mode(program, events):
    """Page Mode switched with the keys is heard: the window's description names the mode and
    says the page; the page's two texts are shown and read in reading order."""
    import pyatspi
    application = application_of(program.pid)
    frame = frame_of(application)
    wait_until(lambda: has_state(events, frame, pyatspi.STATE_ACTIVE), DEADLINE,
               "the window to have the keyboard")
    grid = the_one(application, pyatspi.ROLE_TABLE, "month grid")
    grid_date = grid.name

    description = switch_page_mode(events, application, frame, True)
    texts, placed = showing_texts_in_reading_order(frame)
    if len(texts) < 4 or texts[-2] not in MONTHS or not CLOCK.fullmatch(texts[-1] or ""):
        fail("in Page Mode the window should read ..., day, weekday, month, clock: %r" % placed)
    day, weekday = texts[-4], texts[-3]
    if not day.isdigit() or weekday not in WEEKDAYS:
        fail("in Page Mode the day number and then its weekday should be read, not %r" % placed)
    if description != "Page Mode, %s %s" % (day, weekday):
        fail("switching Page Mode on should describe the window as 'Page Mode, %s %s', not %r"
             % (day, weekday, description))
    shown = {name for _, role, name, detail in events.of("object:state-changed:showing")
             if role == pyatspi.ROLE_LABEL and detail == 1}
    if not {day, weekday} <= shown:
        fail("the day page's labels should be told as showing, told: %r" % events.received)

    description = switch_page_mode(events, application, frame, False)
    if description != grid_date:
        fail("switching Page Mode off should describe the window as %r, not %r"
             % (grid_date, description))
    if not has_state(events, grid, pyatspi.STATE_SHOWING):
        fail("the grid should be showing again after Page Mode")
    print("heard: Page Mode checked, as %r, read %r; unchecked, as %r" % (
        "Page Mode, %s %s" % (day, weekday), texts, description))


def menu_items(events):
    """The pop-up menu last shown, and its items by name, separators left out."""
    import pyatspi
    menu = events.source_of("object:state-changed:showing", pyatspi.ROLE_POPUP_MENU)
    items = {}
    for index in range(menu.childCount):
        item = menu.getChildAtIndex(index)
        if item is not None and item.getRole() != pyatspi.ROLE_SEPARATOR:
            item.clearCache()
            items[item.name] = item
    return menu, items


def check_menu_by_pointer(program, events):
    """A right click over the grid opens the menu on its first item, which a screen reader then
    says and where-am-I finds; the check items are check boxes, each with its mark, checked or
    not, and the commands are menu items."""
    import pyatspi
    application = application_of(program.pid)
    grid = the_one(application, pyatspi.ROLE_TABLE, "month grid")
    extents = grid.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    events.clear()
    pyatspi.Registry.generateMouseEvent(extents.x + extents.width // 2,
                                        extents.y + extents.height // 2, "b3c")
    events.wait_for("object:state-changed:showing", pyatspi.ROLE_POPUP_MENU, "the pop-up menu")
    focused = events.wait_for("object:state-changed:focused", None, "an item of the menu active")
    _, items = menu_items(events)
    if [event[2] for event in focused if event[3] == 1][:1] != ["Page Mode"]:
        fail("a menu opened by the pointer should start on 'Page Mode', told: %r" % events.received)
    if not has_state(events, items["Page Mode"], pyatspi.STATE_FOCUSED):
        fail("'Page Mode' should be the focused item of the menu")
    roles = {name: (item.getRole(), item.getState().contains(pyatspi.STATE_CHECKED))
             for name, item in items.items()}
    expected = {"Page Mode": (pyatspi.ROLE_CHECK_BOX, False),
                "Save Settings on Exit": (pyatspi.ROLE_CHECK_BOX, False),
                "Save Settings Now": (pyatspi.ROLE_MENU_ITEM, False),
                "About": (pyatspi.ROLE_MENU_ITEM, False), "Exit": (pyatspi.ROLE_MENU_ITEM, False)}
    if roles != expected:
        fail("the menu's items should read %r, read %r" % (expected, roles))
    events.clear()
    press(KEY_ESCAPE)
    events.wait_for("window:activate", pyatspi.ROLE_FRAME, "the window active after the menu")
    print("heard: a right click opens the menu on 'Page Mode'; check items read %r" % {
        name: role.value_nick for name, (role, _) in roles.items()})


def check_about(program, events):
    """The About window opens named by its title and described by its two captions, which label
    it: a screen reader says both as the window opens, not only the three-word date."""
    import pyatspi
    application = application_of(program.pid)
    events.clear()
    press(KEY_MENU)
    events.wait_for("object:state-changed:showing", pyatspi.ROLE_POPUP_MENU, "the pop-up menu")
    _, items = menu_items(events)
    # Up twice from the first item wraps to "Exit", then "About".
    press(KEY_UP)
    press(KEY_UP)
    wait_until(lambda: has_state(events, items["About"], pyatspi.STATE_FOCUSED), DEADLINE,
               "'About' to be the menu's active item")
    events.clear()
    press(KEY_RETURN)
    activated = events.wait_for("window:activate", pyatspi.ROLE_DIALOG, "the About window")
    dialog = [child for child in (application.getChildAtIndex(index)
                                  for index in range(application.childCount))
              if child is not None and child.getRole() == pyatspi.ROLE_DIALOG]
    if len(dialog) != 1:
        fail("expected one dialog, found %d" % len(dialog))
    dialog[0].clearCache()
    heard = (dialog[0].name, dialog[0].description)
    if heard != ("About Dayglass", "Dayglass v1.41, September 4, 1996"):
        fail("the About window should read ('About Dayglass', 'Dayglass v1.41, September 4, "
             "1996'), reads %r" % (heard,))
    unrelated = [label.name for label in walk(dialog[0])
                 if label.getRole() == pyatspi.ROLE_LABEL and not label.getRelationSet()]
    if unrelated:
        fail("the About window's captions should label it, %r label nothing" % unrelated)
    events.clear()
    press(KEY_ESCAPE)
    events.wait_for("window:activate", pyatspi.ROLE_FRAME, "the main window after About")
    print("heard: %r, %r (opened as %r)" % (heard + (activated[0][2],)))


def check_spinner_step(program, events):
    """One press of Up in the year spinner is told once: one value change, no caret move."""
    import pyatspi
    application = application_of(program.pid)
    spinner = the_one(application, pyatspi.ROLE_SPIN_BUTTON, "year spinner")
    actions = spinner.queryAction()
    for index in range(actions.nActions):
        if actions.getName(index).lower() == "setfocus":
            actions.doAction(index)
    wait_until(lambda: has_state(events, spinner, pyatspi.STATE_FOCUSED), DEADLINE,
               "the year spinner to have the keyboard")
    year = spinner.queryValue().currentValue
    caret = spinner.queryText().caretOffset
    events.clear()
    press(KEY_UP)
    events.wait_for("object:property-change:accessible-value", pyatspi.ROLE_SPIN_BUTTON,
                    "the year's value to change")
    # A call answered after the step's events, so that none of them is still on its way.
    stepped = spinner.queryValue().currentValue
    values = events.of("object:property-change:accessible-value", pyatspi.ROLE_SPIN_BUTTON)
    carets = [event[3] for event in events.of("object:text-caret-moved", pyatspi.ROLE_SPIN_BUTTON)]
    if stepped != year + 1 or len(values) != 1:
        fail("Up should step %d to %d with one value change, gave %r after %r"
             % (year, year + 1, stepped, events.received))
    if any(offset != caret for offset in carets):
        fail("a step should not move the year's caret from %d (screen readers say the year "
             "again), moved it to %r" % (caret, carets))
    print("heard: one value change from %d to %d, caret kept at %d" % (year, stepped, caret))


def stop(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not os.environ.get("DISPLAY") or not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("SKIP: needs DISPLAY and DBUS_SESSION_BUS_ADDRESS (run under tools/with-xvfb.sh)")
        return SKIP
    if importlib.util.find_spec("pyatspi") is None:
        fail("pyatspi is missing: install python3-pyatspi (tools/install-deps.sh test)")

    started = []
    with tempfile.TemporaryDirectory() as config_home, \
            tempfile.TemporaryFile(mode="w+") as log:
        program = None
        try:
            buses = Buses()
            start_accessibility_bus(buses, started)
            events = Events()
            started_on = datetime.date.today()
            program = start_program(sys.argv[1], config_home, log)
            check_program(program, started_on)
            check_spoken_date(program, started_on)
            check_page_mode(program, events)
            check_menu_by_pointer(program, events)
            check_about(program, events)
            check_spinner_step(program, events)
            check_month_table(program)
        except SystemExit:
            if program is not None:
                log.seek(0)
                sys.stderr.write("program output:\n" + log.read())
            raise
        finally:
            if program is not None:
                stop(program)
            for process in reversed(started):
                stop(process)
    return 0


if __name__ == "__main__":
    sys.exit(main())
