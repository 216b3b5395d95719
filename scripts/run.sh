#!/usr/bin/env bash
# Installs what is missing, builds the development client and the reference server, starts the
# server on 127.0.0.1:8765 and opens the client against it. Closing the client stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)" --target olvista olvista-server

data="${XDG_DATA_HOME:-$HOME/.local/share}/olvista-dev"
mkdir -p "$data/outbox"
port=8765
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    echo "Port $port is taken; stop whatever listens there and run again." >&2
    exit 1
fi

build/dev/server/olvista-server --port "$port" --db "$data/server.sqlite" \
    --outbox "$data/outbox" --payments link &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
done
echo "Sign-in codes from the development mailer appear on this terminal and in $data/outbox"

client=build/dev/src/olvista
if [[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" && -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    "$client"
else
    # No desktop session: a private bus and keyring kept beside the server's data.
    OLVISTA_SESSION_DIR="$data/session" scripts/session-services.sh --display -- "$client"
fi
