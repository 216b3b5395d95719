#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks that exactly the expected files land in
# their standard places, and that the desktop entry and metainfo point at them.
# Usage: check_install.sh <build folder> <application id> <library folder under the prefix>
set -euo pipefail

build=$1
id=$2
libdir=$3
prefix=$(mktemp -d /tmp/olvista-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for component in client server; do
    cmake --install "$build" --prefix "$prefix" --component "$component" >/dev/null
done

sizes=(16 24 32 48 64 128 256 512)
expected=(
    bin/olvista
    bin/olvista-server
    "$libdir/olvista/libolvista_voice_codec.so"
    "$libdir/olvista/libolvista_voice_media.so"
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
)
for size in "${sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/$id.png")
done

installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[[ "$installed" == "$wanted" ]] ||
    fail "installed files differ from the expected ones:"$'\n'"$(diff <(echo "$wanted") <(echo "$installed") || true)"

for program in bin/olvista bin/olvista-server; do
    [[ -x "$prefix/$program" ]] || fail "$program is not executable"
done

# The client loads its voice media module, and that module the voice codec, by a path relative
# to the client, compiled in (as UTF-16).
for loaded in "bin/olvista libolvista_voice_media" \
    "$libdir/olvista/libolvista_voice_media.so libolvista_voice_codec"; do
    read -r loader module <<< "$loaded"
    path=$(strings -e l "$prefix/$loader" | grep -m1 "/$module\.so\$" || true)
    [[ -n "$path" && -f "$prefix/bin/$path" ]] ||
        fail "$loader looks for $module at '$path', where none was installed"
done
# The audio libraries are the modules' alone: linked by the client, they slowed every start.
needed=$(readelf -d "$prefix/bin/olvista")
if grep -q 'NEEDED.*libQt6Multimedia' <<< "$needed"; then
    fail "the client links Qt Multimedia itself"
fi

entry="$prefix/share/applications/$id.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[[ -x "$prefix/bin/${exec_line%% *}" ]] || fail "Exec=$exec_line is not the installed program"
[[ $(sed -n 's/^Icon=//p' "$entry") == "$id" ]] || fail "the entry does not name the icon $id"

metainfo="$prefix/share/metainfo/$id.metainfo.xml"
grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $id.desktop"

for size in "${sizes[@]}"; do
    actual=$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")
    [[ "$actual" == "${size}x${size}" ]] || fail "the ${size}x${size} icon is $actual"
done
echo "PASS"
