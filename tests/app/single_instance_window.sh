#!/usr/bin/env bash
# Starts the client twice on a private virtual display and checks that the second start ends
# after bringing the first one's window to the front, so one window is shown; then that a start
# after the running client was killed opens its window again. (Without a window manager the X
# server does not pass the focus on an application's own request, so the test sees the raise.) Usage: single_instance_window.sh <client>
set -euo pipefail

client=$1
# What the clients printed goes with a failure, as their logs are removed with the work folder.
fail() {
    echo "FAIL: $*" >&2
    for log in "${OLVISTA_TEST_WORK:-}"/*.log; do
        [[ -s "$log" ]] && { echo "--- ${log##*/}" >&2; cat "$log" >&2; }
    done
    exit 1
}

if [[ -z "${OLVISTA_TEST_WORK:-}" ]]; then
    # Its own display, runtime folder (lock and socket), settings and session bus: never a real
    # running client. The bus starts no services, so the client's keyring reads fail at once and
    # it opens signed out.
    work=$(mktemp -d /tmp/olvista-single.XXXXXX)
    trap 'rm -rf "$work"' EXIT
    mkdir -m 700 "$work/runtime" "$work/home"
    cat >"$work/bus.conf" <<CONF
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/runtime</listen>
  <policy context="default">
    <allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/>
  </policy>
</busconfig>
CONF
    export OLVISTA_TEST_WORK="$work"
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/home/config"
    export XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
    status=0
    dbus-run-session --config-file="$work/bus.conf" -- "$0" "$@" || status=$?
    exit $status
fi

work=$OLVISTA_TEST_WORK
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY

# Xvfb picks a free display number and writes it to the file. Without -noreset it resets when its
# last client leaves, as each xdotool search does, and a client connecting meanwhile aborts.
Xvfb -displayfd 3 -noreset -screen 0 1280x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
done
[[ -s "$work/display" ]] || { echo "the virtual display did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$work/display")"

# The client's visible top-level windows (ids), waiting up to 20 s for at least `wanted`.
visible_windows() {
    local wanted=$1 found=""
    for _ in $(seq 200); do
        found=$(xdotool search --onlyvisible --name '^Olvista$' 2>/dev/null || true)
        [[ $(grep -c . <<<"$found") -ge $wanted ]] && break
        sleep 0.1
    done
    printf '%s\n' "$found" | grep .
}

count_windows() { xdotool search --onlyvisible --name '^Olvista$' 2>/dev/null | grep -c . || true; }

# Runs the client and waits up to 20 s for it to end; prints its exit status.
run_to_end() {
    "$client" >"$work/second.log" 2>&1 &
    local pid=$!
    for _ in $(seq 200); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" && echo 0 || echo $?
            return
        fi
        sleep 0.1
    done
    kill "$pid"
    echo "still running"
}

"$client" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
window=$(visible_windows 1) || fail "the first client showed no window"

# Another program comes on top, as when a user switched away.
xmessage -title other "another program" &
pids+=($!)
other=""
for _ in $(seq 100); do
    other=$(xdotool search --onlyvisible --name '^other$' 2>/dev/null | head -1 || true)
    [[ -n "$other" ]] && break
    sleep 0.1
done
[[ -n "$other" ]] || fail "the other program showed no window"
xdotool windowraise "$other"

# The top-most of the two windows (xwininfo lists the root's children top-most first).
top_window() {
    local id
    while read -r id _; do
        [[ "$id" == 0x* ]] || continue
        if (( id == $1 || id == $2 )); then
            echo $((id))
            return
        fi
    done < <(xwininfo -root -children)
}
[[ $(top_window "$window" "$other") == "$other" ]] || fail "the other program is not on top"

status=$(run_to_end)
[[ "$status" == 0 ]] || fail "the second start did not end with success: $status"
kill -0 "$first" 2>/dev/null || fail "the first client ended"
[[ $(count_windows) == 1 ]] || fail "$(count_windows) client windows are shown, not one"
# The running client answers only once its window was raised.
[[ $(top_window "$window" "$other") == "$window" ]] || fail "the running client's window was not raised"

# A client that crashed leaves its lock and socket behind; the next start runs the client.
kill -KILL "$first"
wait "$first" 2>/dev/null || true
for _ in $(seq 100); do
    [[ $(count_windows) == 0 ]] && break
    sleep 0.1
done
"$client" >"$work/third.log" 2>&1 &
pids+=($!)
visible_windows 1 >/dev/null || fail "no window after the running client was killed"
# Not two windows. A search right after the window first appears can miss it for a moment (seen
# on a loaded machine: shown, not found, shown), so only a second window fails here.
count=$(count_windows)
(( count <= 1 )) || fail "$count client windows after a restart"
echo "PASS"
