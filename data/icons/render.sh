#!/usr/bin/env bash
# Renders the application icon's PNG sizes (hicolor layout) and the Windows .ico (../windows) from the SVG.
# The results are committed; run this again after changing the SVG.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick's convert.
set -euo pipefail
cd "$(dirname "$0")"

id=app.olvista.Olvista
sizes=(16 24 32 48 64 128 256 512)
for size in "${sizes[@]}"; do
    mkdir -p "hicolor/${size}x${size}/apps"
    rsvg-convert -w "$size" -h "$size" "$id.svg" -o "hicolor/${size}x${size}/apps/$id.png"
done

ico_parts=()
for size in 16 24 32 48 64 256; do
    ico_parts+=("hicolor/${size}x${size}/apps/$id.png")
done
convert "${ico_parts[@]}" ../windows/olvista.ico
