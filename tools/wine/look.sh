#!/bin/sh
# Shows offtide.exe under Wine's X11 driver in a private Xvfb and saves
# screenshots to look at by eye: the main window, its popup menu, the
# set-time dialog with a tooltip, the About box, and one of the window, the
# menu and the dialog together (all.png). Uses a prefix of its own (x11
# driver, a Wine desktop of 800 x 600), never the tests' one or ~/.wine.
#   look.sh OFFTIDE_EXE PREFIX OUTDIR [ARGUMENTS...]   (default: shut 1 30)
# OFFTIDE_WINE_DPI=192 makes a new PREFIX at that DPI; the pointer's places
# follow it. A command line the program refuses shows its message window.
# OFFTIDE_LOOK_LANG=en_US (or zh_CN, ...) gives Wine that UI language: the
# locale is compiled into the prefix's folder with localedef, so the
# machine needs none installed. Needs Xvfb, xdotool and ImageMagick.
set -eu
if [ $# -lt 3 ]; then
    echo "usage: $0 OFFTIDE_EXE PREFIX OUTDIR [ARGUMENTS...]" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/prefix.sh"
exe=$1
prefix=$(offtide_wine_abs "$2")
out=$3
shift 3
[ $# -gt 0 ] || set -- shut 1 30
for tool in Xvfb xdotool import convert wine; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
mkdir -p "$out"

display=${OFFTIDE_LOOK_DISPLAY:-:92}
Xvfb "$display" -screen 0 800x600x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    kill $xvfb 2>/dev/null || true
}
trap cleanup EXIT INT TERM
DISPLAY=$display
export DISPLAY
sleep 1

OFFTIDE_WINE_DRIVER=x11 offtide_wine_prefix "$prefix" x11
OFFTIDE_WINE_DRIVER=x11 offtide_wine_env "$prefix"
# The set-time dialog's title in the language shown (a pattern for
# xdotool): without a language asked for, Wine takes the machine's, which
# may be either.
settime_title="(设定   |Set time)"
if [ -n "${OFFTIDE_LOOK_LANG:-}" ]; then
    wineserver -k 2>/dev/null || true  # Wine reads the locale as it starts
    LOCPATH=$prefix-locales
    mkdir -p "$LOCPATH"
    [ -d "$LOCPATH/$OFFTIDE_LOOK_LANG.UTF-8" ] ||
        localedef -i "$OFFTIDE_LOOK_LANG" -f UTF-8 "$LOCPATH/$OFFTIDE_LOOK_LANG.UTF-8"
    LC_ALL=$OFFTIDE_LOOK_LANG.UTF-8
    export LOCPATH LC_ALL
    case $OFFTIDE_LOOK_LANG in
        zh*) settime_title="设定   " ;;
        *) settime_title="Set time" ;;
    esac
fi
wine "$exe" "$@" >"$out/wine.log" 2>&1 &

# Waits until a window of this title exists.
wait_for() {
    i=0
    until xdotool search --name "^$1\$" >/dev/null 2>&1; do
        i=$((i + 1))
        if [ $i -gt 120 ]; then
            echo "no window \"$1\" appeared" >&2
            exit 1
        fi
        sleep 0.5
    done
    sleep 1
}
shot() {
    import -window root "$out/$1.png"
    echo "$out/$1.png"
}

# A length of the 96-DPI layout at the prefix's DPI (OFFTIDE_WINE_DPI), as
# the program scales it.
dpi=${OFFTIDE_WINE_DPI:-96}
s() {
    echo $((($1 * dpi + 48) / 96))
}

# Everything is centred on the 800 x 600 desktop; the places follow.
mx=$(((800 - $(s 163)) / 2))
my=$(((600 - $(s 105)) / 2))
wait_for Offtide
shot main

# Right-click on the LCD clock; the menu opens at the pointer.
xdotool mousemove $((mx + $(s 60))) $((my + $(s 60))) click 3
sleep 1
shot menu
xdotool mousemove $((mx + $(s 75))) $((my + $(s 70))) click 1  # "设定   "
wait_for "$settime_title"
shot dialog

# The dialog's client area (249 x 194 at 96 DPI, inside a frame and a
# caption bar whose sizes follow the DPI: the window's outer size tells) is
# centred too: rest the pointer on the hours field for its tooltip.
eval "$(xdotool search --name "^$settime_title$" getwindowgeometry --shell | grep -E '^(WIDTH|HEIGHT)=' |
    sed 's/^/dialog_/')"
frame=$(((dialog_WIDTH - $(s 249)) / 2))
dx=$(((800 - dialog_WIDTH) / 2 + frame))
dy=$(((600 - dialog_HEIGHT) / 2 + dialog_HEIGHT - $(s 194) - frame))
xdotool mousemove $((dx + $(s 88))) $((dy + $(s 42)))
sleep 3
shot tooltip

# Drag the dialog aside by its title bar, then open the menu again: the
# three together.
xdotool mousemove $((dx + $(s 60))) $((dy - $(s 10))) mousedown 1
step=0
while [ $step -lt 12 ]; do
    step=$((step + 1))
    xdotool mousemove $((dx + $(s 60) + step * 20)) $((dy - $(s 10) - step * 2))
    sleep 0.1
done
xdotool mouseup 1
sleep 1
# This time near the window's bottom right corner, clear of the displays.
xdotool mousemove $((mx + $(s 150))) $((my + $(s 95))) click 3
sleep 1
shot all-screen
if [ "$dpi" = 96 ]; then
    convert "$out/all-screen.png" -crop 480x345+295+145 +repage "$out/all.png"
else
    cp "$out/all-screen.png" "$out/all.png"  # the crop is for 96 DPI's sizes
fi
echo "$out/all.png"
xdotool key Escape
sleep 0.5

# The About box, from the menu by keyboard.
xdotool mousemove $((mx + $(s 60))) $((my + $(s 60))) click 3
sleep 1
xdotool key Down Down Return
wait_for About
shot about
