# Shared by the Wine helper scripts (sourced, POSIX sh).
#
# Every prefix lives where the caller says (inside a build directory), never
# in ~/.wine, and is made on first use. Creation is serialised with flock, so
# parallel test jobs sharing a prefix wait for one another instead of racing
# wineboot.

# Ends the script with one line when Wine is not installed.
offtide_wine_need() {
    command -v wine >/dev/null && return 0
    echo "FAIL: wine is not installed (tools/install-deps.sh test installs it)" >&2
    exit 1
}

# A path made absolute (Wine insists on it), whether or not it exists yet.
offtide_wine_abs() {
    case $1 in
        /*) printf '%s\n' "$1" ;;
        *) printf '%s\n' "$(pwd)/$1" ;;
    esac
}

# Points Wine at PREFIX and keeps it quiet (callers may set WINEDEBUG after)
# and, unless OFFTIDE_WINE_DRIVER=x11, off any X display.
#   offtide_wine_env PREFIX
offtide_wine_env() {
    WINEPREFIX=$(offtide_wine_abs "$1")
    WINEARCH=win32
    WINEDEBUG=-all
    # No Mono/Gecko install prompts; no menu entries or file associations
    # written into the user's desktop by winemenubuilder.
    WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
    export WINEPREFIX WINEARCH WINEDEBUG WINEDLLOVERRIDES
    unset WAYLAND_DISPLAY
    if [ "${OFFTIDE_WINE_DRIVER:-null}" = null ]; then
        unset DISPLAY
    fi
}

# A LOGFONTW (height in pixels, an ASCII face name) as .reg hex bytes.
#   offtide_logfont_hex HEIGHT FACE
offtide_logfont_hex() {
    _h=$1
    if [ "$_h" -lt 0 ]; then
        _h=$((4294967296 + _h))
    fi
    # lfHeight, lfWidth, lfEscapement, lfOrientation, lfWeight (400).
    _hex=$(printf '%02x,%02x,%02x,%02x' $((_h & 255)) $(((_h >> 8) & 255)) \
        $(((_h >> 16) & 255)) $(((_h >> 24) & 255)))
    _hex="$_hex,00,00,00,00,00,00,00,00,00,00,00,00,90,01,00,00"
    # Italic, underline, strike-out, DEFAULT_CHARSET, precisions, quality, pitch.
    _hex="$_hex,00,00,00,01,00,00,00,00"
    # lfFaceName: 32 UTF-16 units.
    _face=$2
    _n=0
    while [ -n "$_face" ]; do
        _c=${_face%"${_face#?}"}
        _face=${_face#?}
        _hex="$_hex,$(printf '%02x' "'$_c"),00"
        _n=$((_n + 1))
    done
    while [ $_n -lt 32 ]; do
        _hex="$_hex,00,00"
        _n=$((_n + 1))
    done
    printf '%s\n' "$_hex"
}

# Writes the prefix's registry settings as a Unicode .reg file (the
# replacement font names are Chinese, so the file is UTF-16 as regedit wants).
#   offtide_wine_reg_file FILE DRIVER [RELAY_INCLUDE]
offtide_wine_reg_file() {
    {
        printf '\357\273\277'  # UTF-8 BOM, converted below
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n'
        printf '"Graphics"="%s"\r\n\r\n' "$2"
        # The program asks for 宋体 (SimSun); point it at the CJK font the
        # install step brings, so captions are Chinese, not boxes. Its Sharp
        # face has bitmaps for small sizes, as SimSun has: Wine does not
        # smooth its outlines at 12 pixels (the font's gasp table says so),
        # and unsmoothed they lose strokes.
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
        printf '"宋体"="WenQuanYi Zen Hei Sharp"\r\n'
        printf '"SimSun"="WenQuanYi Zen Hei Sharp"\r\n\r\n'
        # Menus and title bars as on a Chinese Windows, in 宋体 at 12 pixels:
        # Wine's default, Tahoma, has no Chinese glyphs. Message boxes and
        # tooltips (English here) keep Tahoma.
        printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\r\n'
        for _m in CaptionFont SmCaptionFont MenuFont; do
            printf '"%s"=hex:%s\r\n' "$_m" "$(offtide_logfont_hex -12 SimSun)"
        done
        printf '\r\n'
        if [ "$2" = x11 ] && [ "${OFFTIDE_WINE_DESKTOP:-yes}" = yes ]; then
            # A Wine desktop window of its own: with no window manager in
            # Xvfb, Wine then draws the title bars itself. Set
            # OFFTIDE_WINE_DESKTOP=no for windows of the host's desktop.
            printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n'
            printf '"Desktop"="Default"\r\n\r\n'
            printf '[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n'
            printf '"Default"="800x600"\r\n\r\n'
        fi
        if [ -n "${OFFTIDE_WINE_DPI:-}" ]; then
            # The screen's DPI (OFFTIDE_WINE_DPI=192: 200 %). Wine 8 honours
            # either key (tried one at a time); both are written so they agree.
            _dpi=$(printf '%08x' "$OFFTIDE_WINE_DPI")
            printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n'
            printf '"LogPixels"=dword:%s\r\n\r\n' "$_dpi"
            printf '[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\Fonts]\r\n'
            printf '"LogPixels"=dword:%s\r\n\r\n' "$_dpi"
        fi
        if [ -n "${3:-}" ]; then
            printf '[HKEY_CURRENT_USER\\Software\\Wine\\Debug]\r\n'
            printf '"RelayInclude"="%s"\r\n\r\n' "$3"
        fi
    } | iconv -f UTF-8 -t UTF-16LE >"$1"
}

# Makes PREFIX once: wineboot, then the registry settings. A prefix whose
# creation was interrupted has no marker and is made again from scratch.
#   offtide_wine_prefix PREFIX [DRIVER [RELAY_INCLUDE]]
offtide_wine_prefix() {
    _p=$(offtide_wine_abs "$1")
    _driver=${2:-null}
    case $_p in
        "$HOME/.wine" | "$HOME/.wine/"*)
            echo "refusing to use the user's own Wine prefix: $_p" >&2
            return 1 ;;
    esac
    mkdir -p "$(dirname "$_p")"
    (
        flock 9 || exit 1
        if [ -e "$_p/.offtide-ready" ]; then
            exit 0
        fi
        rm -rf "$_p"
        mkdir -p "$_p"
        OFFTIDE_WINE_DRIVER=$_driver offtide_wine_env "$_p"
        if ! wineboot -i >"$_p.log" 2>&1; then
            echo "wineboot failed for $_p; see $_p.log" >&2
            exit 1
        fi
        wineserver -w
        # Debian's Wine 8 does not find its own fonts (Tahoma, Marlett for
        # the caption buttons, the raster System and Fixedsys), so the
        # prefix gets them where Windows keeps fonts.
        if [ -d /usr/share/wine/fonts ]; then
            mkdir -p "$_p/drive_c/windows/Fonts"
            for _f in /usr/share/wine/fonts/*; do
                [ -e "$_p/drive_c/windows/Fonts/${_f##*/}" ] || ln -s "$_f" "$_p/drive_c/windows/Fonts/"
            done
        fi
        offtide_wine_reg_file "$_p/offtide.reg" "$_driver" "${3:-}"
        if ! wine regedit /S "$(winepath -w "$_p/offtide.reg" 2>/dev/null)" >>"$_p.log" 2>&1; then
            echo "could not write the registry of $_p; see $_p.log" >&2
            exit 1
        fi
        wineserver -w
        touch "$_p/.offtide-ready"
    ) 9>"$_p.lock"
}
