# Sourced by tools/with-xvfb.sh and tools/with-desktop.sh: a session bus of the run's own, and
# the ending of what the run started, the services that bus started included.

# sessionBus FOLDER: starts a session bus, its address and process id kept in FOLDER; sets
# busAddress and busPid. The services it starts get the environment it has now.
sessionBus() {
    dbus-daemon --session --fork --print-address=4 --print-pid=5 4>"$1/bus" 5>"$1/buspid"
    busAddress=$(head -n1 "$1/bus")
    busPid=$(head -n1 "$1/buspid")
}

# busClients ADDRESS: the process ids of the bus's clients. Among them are the services it
# started itself (xfconfd, KDE's shortcut daemon), which no one else ends.
busClients() {
    local name
    local call=(dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus
        /org/freedesktop/DBus)
    for name in $("${call[@]}" org.freedesktop.DBus.ListNames 2>/dev/null |
        sed -n 's/^ *string "\(:[0-9.]*\)"$/\1/p'); do
        "${call[@]}" org.freedesktop.DBus.GetConnectionUnixProcessID string:"$name" 2>/dev/null |
            sed -n 's/^ *uint32 \([0-9]*\)$/\1/p'
    done
}

# endProcesses PID...: ends them, and kills those still running after a second (fluxbox takes
# its time over a SIGTERM). They end before their home goes: xfwm4 and xfconfd write their
# settings as they exit, and a folder removed meanwhile is not empty when rm comes to it.
endProcesses() {
    local pid running
    for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
    for _ in $(seq 20); do
        running=false
        for pid in "$@"; do kill -0 "$pid" 2>/dev/null && running=true; done
        $running || break
        sleep 0.05
    done
    for pid in "$@"; do kill -KILL "$pid" 2>/dev/null || true; done
}
