#!/bin/bash
# Shows the Linux program in a private Xvfb, on a session bus of its own,
# and saves what the README shows: the window, its menu and the set-time
# dialog side by side (all.png), and each of them alone.
#   tools/qt-look.sh OFFTIDE OUTDIR     (LANGUAGE picks the language; default en)
# Needs Xvfb, xdotool, ImageMagick and dbus-run-session.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 OFFTIDE OUTDIR" >&2; exit 2; }
program=$(realpath "$1")
out=$2
mkdir -p "$out"
out=$(realpath "$out")
for tool in Xvfb xdotool import convert dbus-run-session; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
display=${OFFTIDE_LOOK_DISPLAY:-:93}
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display QT_QPA_PLATFORM=xcb LANGUAGE=${LANGUAGE:-en} OUT=$out PROGRAM=$program
# The countdown takes a sleep block from logind as it starts: point the
# system bus nowhere, so the screenshots never touch this machine's own.
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent/offtide-look-system-bus
dbus-run-session -- bash -euo pipefail -c '
find_window() {
    for _ in $(seq 120); do
        xdotool search --name "$1" 2>/dev/null | head -n 1 && return 0
        sleep 0.5
    done
    echo "no window \"$1\" appeared" >&2
    exit 1
}
"$PROGRAM" shut 1 30 &
pid=$!
trap "kill $pid 2>/dev/null || true" EXIT
main=$(find_window "^Offtide$")
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$main")"
mx=$X my=$Y
import -window root "$OUT/main-screen.png"
# Right-click on the clock; the menu opens at the pointer.
xdotool mousemove $((mx + 60)) $((my + 60)) click 3
sleep 1
import -window root "$OUT/menu-screen.png"
xdotool mousemove $((mx + 90)) $((my + 69)) click 1  # the first item
dialog=$(find_window "^(Set time|设定)")
sleep 1
import -window root "$OUT/dialog-screen.png"
eval "$(xdotool getwindowgeometry --shell "$dialog")"
convert "$OUT/main-screen.png" -crop 163x105+$mx+$my +repage "$OUT/main.png"
# The menu beside the window, the bare screen around them whitened. The
# menu opens at the pointer; its size, which follows the language and the
# font, is where the screen changed below and right of the pointer.
px=$((mx + 60)) py=$((my + 60))
menu=$(convert "$OUT/main-screen.png" "$OUT/menu-screen.png" -crop +$px+$py +repage \
    -compose difference -composite -threshold 0 -format "%@" info:)
[[ $menu =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || { echo "no menu seen: $menu" >&2; exit 1; }
right=$((60 + BASH_REMATCH[3] + BASH_REMATCH[1])) bottom=$((60 + BASH_REMATCH[4] + BASH_REMATCH[2]))
[ $right -gt 163 ] || right=163
[ $bottom -gt 105 ] || bottom=105
convert "$OUT/menu-screen.png" -crop ${right}x${bottom}+$mx+$my +repage -fill white \
    -draw "rectangle 0,105 59,$((bottom - 1))" -draw "rectangle 163,0 $((right - 1)),59" "$OUT/menu.png"
convert "$OUT/dialog-screen.png" -crop ${WIDTH}x${HEIGHT}+$X+$Y +repage "$OUT/dialog.png"
convert -size 8x${HEIGHT} xc:white "$OUT/gap.png"
convert "$OUT/main.png" "$OUT/gap.png" "$OUT/menu.png" "$OUT/gap.png" "$OUT/dialog.png" \
    -background white -gravity north +append +repage "$OUT/all.png"
echo "$OUT/all.png"
'
