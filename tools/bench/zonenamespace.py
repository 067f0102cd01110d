#!/usr/bin/env python3
"""Runs a program in a mount namespace of its own whose /etc is the machine's under a writable
layer (overlayfs), so that the bench can change the program's time zone as timedatectl does,
without touching the machine's. Started by run.py through unshare(1); the namespace ends with it.

Usage: zonenamespace.py SCRATCH ZONE PROGRAM [ARGUMENTS...]

/etc/localtime is made a link to ZONE (a zone file), then the program starts. Commands, one a line
on standard input, each answered on standard output:
  zone PATH     /etc/localtime replaced by a link to PATH, as timedatectl does (the rename seen
                by whoever watches /etc); answers "done SECONDS", the wall-clock time of the rename
  hidden PATH   the file /etc/localtime leads to now covered by PATH (a bind mount, which no file
                watch sees), so that only what makes the program read its zone again shows it;
                answers "done"
  stop          SIGTERM to the program; answers "stopped STATUS"
It answers "pid N" once the program has started, "error TEXT" when a step failed.
"""

import os
import subprocess
import sys
import time

from run import stop


def answer(text):
    print(text, flush=True)


def mount(*arguments):
    subprocess.run(["mount", *arguments], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def point_localtime_at(path):
    link = "/etc/localtime.dayglass-bench"
    if os.path.lexists(link):
        os.remove(link)
    os.symlink(path, link)
    renamed = time.time()
    os.replace(link, "/etc/localtime")
    return renamed


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    scratch, zone, program = sys.argv[1], sys.argv[2], sys.argv[3:]
    upper, work = os.path.join(scratch, "etc-upper"), os.path.join(scratch, "etc-work")
    os.makedirs(upper, exist_ok=True)
    os.makedirs(work, exist_ok=True)
    try:
        # Nothing mounted here reaches the machine's namespace.
        mount("--make-rprivate", "/")
        mount("-t", "overlay", "overlay", "-o", f"lowerdir=/etc,upperdir={upper},workdir={work}",
              "/etc")
        point_localtime_at(zone)
    except (OSError, subprocess.CalledProcessError) as error:
        detail = getattr(error, "stderr", b"") or b""
        answer(f"error {error} {detail.decode(errors='replace').strip()}")
        return 1
    process = subprocess.Popen(program, stdin=subprocess.DEVNULL)
    answer(f"pid {process.pid}")
    for line in sys.stdin:
        command, _, argument = line.strip().partition(" ")
        try:
            if command == "zone":
                answer(f"done {point_localtime_at(argument):.6f}")
            elif command == "hidden":
                mount("--bind", argument, os.path.realpath("/etc/localtime"))
                answer("done")
            elif command == "stop":
                break
            else:
                answer(f"error unknown command {command}")
        except (OSError, subprocess.CalledProcessError) as error:
            answer(f"error {error}")
    stop(process)
    answer(f"stopped {process.returncode}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
