#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked keyring, a private sound server
# whose default microphone is a fake one (and, with --display, an X server when none is there),
# then stops them again. Usage:
#   scripts/session-services.sh [--display] -- command args...
# With OLVISTA_SESSION_DIR set, the session's home (and so the keyring) is kept in that folder;
# otherwise it lives in a temporary folder removed at the end.
set -euo pipefail

want_display=0
if [[ "${1:-}" == "--display" ]]; then
    want_display=1
    shift
fi
[[ "${1:-}" == "--" ]] && shift

if [[ -z "${OLVISTA_INSIDE_SESSION:-}" ]]; then
    if [[ -n "${OLVISTA_SESSION_DIR:-}" ]]; then
        runtime="$OLVISTA_SESSION_DIR"
        mkdir -p "$runtime"
        rm -rf "$runtime/runtime"
    else
        runtime=$(mktemp -d /tmp/olvista-session.XXXXXX)
        trap 'rm -rf "$runtime"' EXIT
    fi
    chmod 700 "$runtime"
    mkdir -p "$runtime"/{home,data,config,cache,runtime}
    chmod 700 "$runtime/runtime"
    export OLVISTA_INSIDE_SESSION=1 OLVISTA_WANT_DISPLAY=$want_display
    export OLVISTA_REAL_HOME="$HOME" HOME="$runtime/home"
    export XDG_DATA_HOME="$runtime/data" XDG_CONFIG_HOME="$runtime/config"
    export XDG_CACHE_HOME="$runtime/cache" XDG_RUNTIME_DIR="$runtime/runtime"
    set +e
    dbus-run-session -- "$0" -- "$@"
    status=$?
    set -e
    exit $status
fi

# Inside the private bus from here on.
cleanup() {
    [[ -n "${keyring_pid:-}" ]] && kill "$keyring_pid" 2>/dev/null || true
    [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
    [[ -n "${feed_pid:-}" ]] && kill "$feed_pid" 2>/dev/null || true
    [[ -n "${pulse_pid:-}" ]] && kill "$pulse_pid" 2>/dev/null || true
}
trap cleanup EXIT

printf '\n' | gnome-keyring-daemon --unlock --daemonize --components=secrets >/dev/null
for _ in $(seq 100); do
    owner=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null \
        | awk '/uint32/ {print $2}') || true
    if [[ -n "$owner" ]]; then
        keyring_pid=$owner
        break
    fi
    sleep 0.1
done
if [[ -z "${keyring_pid:-}" ]]; then
    echo "The keyring did not come up on the private D-Bus session" >&2
    exit 1
fi

if [[ "$OLVISTA_WANT_DISPLAY" == 1 && -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    for number in $(seq 90 120); do
        [[ -e "/tmp/.X11-unix/X$number" || -e "/tmp/.X$number-lock" ]] && continue
        # Without -noreset the server resets whenever its last client leaves (the probe below
        # does), and a client connecting during that reset fails.
        Xvfb ":$number" -noreset -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
        xvfb_pid=$!
        export DISPLAY=":$number"
        for _ in $(seq 100); do
            xdpyinfo >/dev/null 2>&1 && break
            sleep 0.1
        done
        echo "No display found: running on the virtual display $DISPLAY"
        break
    done
fi

# Sound: a private server with a silent speaker and a fake microphone. The microphone hears the
# monitor of a second null sink: whatever is played into $OLVISTA_FAKE_MICROPHONE (for example
# with `paplay --device=...`) is what a recording hears. It is a source of its own rather than
# the monitor itself, because the toolkit lists no monitor as a microphone.
if command -v pulseaudio >/dev/null; then
    mkdir -p "$XDG_RUNTIME_DIR/pulse"
    pulse_socket="$XDG_RUNTIME_DIR/pulse/native"
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
        --log-level=error \
        -L "module-native-protocol-unix socket=$pulse_socket auth-anonymous=1" \
        -L "module-null-sink sink_name=speaker" \
        -L "module-null-sink sink_name=microphone_feed" 2>/dev/null &
    pulse_pid=$!
    export PULSE_SERVER="unix:$pulse_socket"
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && break
        sleep 0.1
    done
    if pactl set-default-sink speaker >/dev/null 2>&1 &&
        pactl load-module module-remap-source master=microphone_feed.monitor \
            source_name=microphone source_properties=device.description=Microphone \
            >/dev/null 2>&1 &&
        pactl set-default-source microphone >/dev/null 2>&1; then
        export OLVISTA_FAKE_MICROPHONE=microphone_feed
        # Silence played into the feed keeps it running at a microphone's pace: an idle null sink
        # renders in blocks of up to two seconds, so a recording would hear nothing that long.
        pacat --playback --device=microphone_feed --raw --latency-msec=20 </dev/zero 2>/dev/null &
        feed_pid=$!
        # The first recording from the new source hears nothing for a second or two; later ones
        # hear at once. That first one happens here.
        timeout 10 sh -c 'parec --device=microphone --raw --latency-msec=20 | head -c 4096' \
            >/dev/null 2>&1 || true
    else
        echo "The private sound server did not come up; recording tests will be skipped" >&2
    fi
fi

set +e
"$@"
status=$?
set -e
exit $status
