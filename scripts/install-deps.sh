#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Does nothing when all is there.
set -euo pipefail

packages=(
    # build
    g++ make cmake ninja-build clang-format ccache
    # fuzzing (scripts/fuzz.sh) and the certificates of the TLS tests
    clang libfuzzer-14-dev openssl
    qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools qt6-websockets-dev
    qt6-httpserver-dev qt6-multimedia-dev qt6-tools-dev qt6-l10n-tools qcoro-qt6-dev qtkeychain-qt6-dev nlohmann-json3-dev
    pkg-config libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
    # run
    libqt6sql6-sqlite libsecret-1-0
    qml6-module-qtquick qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
    qml6-module-qtquick-layouts qml6-module-qtquick-templates
    qml6-module-qtquick-window qml6-module-qtmultimedia
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
    # headless sessions for tests and for running without a desktop
    dbus dbus-bin gnome-keyring xvfb x11-utils pulseaudio pulseaudio-utils sox espeak-ng
    imagemagick
    # desktop integration checks: desktop entry and metainfo validators, window lookup
    desktop-file-utils appstream xdotool
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
