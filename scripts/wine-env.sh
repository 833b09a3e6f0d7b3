# What the scripts and the tests know about Wine, in one place. Sourced, not run:
#   . scripts/wine-env.sh
# It sets wine_loader and wine_server, and gives the steps that make a prefix, which is
# always $WINEPREFIX as the caller has set it.

# The 64-bit loader and server: Debian keeps them under /usr/lib/wine, out of PATH; other
# systems put them on PATH. A 32-bit Debian, such as the emulated machine of the 32-bit
# checks, has only the 32-bit ones.
if [ -x /usr/lib/wine/wine64 ]; then wine_loader=/usr/lib/wine/wine64
elif [ -x /usr/lib/wine/wine ]; then wine_loader=/usr/lib/wine/wine
else wine_loader=wine64; fi
if [ -x /usr/lib/wine/wineserver64 ]; then wine_server=/usr/lib/wine/wineserver64
elif [ -x /usr/lib/wine/wineserver32 ]; then wine_server=/usr/lib/wine/wineserver32
else wine_server=wineserver; fi

# Makes the prefix with the given loader and waits until Wine has finished writing it.
# usage: wine_make_prefix LOADER [DLL_OVERRIDES]
wine_make_prefix() {
  env ${2:+WINEDLLOVERRIDES="$2"} "$1" wineboot -i >/dev/null 2>&1 || true
  "$wine_server" -w
}

# Debian's Wine doesn't load its own fonts from where fonts-wine puts them; from the prefix's
# Fonts folder it does, and without them every face falls back to a wider desktop font. Adds
# those missing, replacing none.
wine_add_fonts() {
  if [ -d /usr/share/wine/fonts ] && [ -d "$WINEPREFIX/drive_c/windows/Fonts" ]; then
    cp -n /usr/share/wine/fonts/* "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
}

# Leaves windows to Wine rather than to a window manager. A bare X server such as Xvfb has
# none, and a managed window makes Wine wait for one each time it is hidden: every window or
# box then takes a second or two to close. With an EXE, that program's windows only.
# usage: wine_unmanage LOADER [EXE]
wine_unmanage() {
  wine_key='HKCU\Software\Wine\X11 Driver'
  [ -z "${2:-}" ] || wine_key="HKCU\\Software\\Wine\\AppDefaults\\$2\\X11 Driver"
  "$1" reg add "$wine_key" /v Managed /d N /f >/dev/null 2>&1
}

# The prefix's dpi, as the user's setting and the one the display driver starts from. Takes
# effect when the prefix's server starts again.
# usage: wine_set_dpi LOADER DPI
wine_set_dpi() {
  "$1" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
  "$1" reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$2" /f >/dev/null 2>&1
}

# A prefix for the tests: a sandbox (no desktop integration, no links into the home folder)
# with Wine's fonts and unmanaged windows, for an Xvfb display. Desktop integration stays off
# in the prefix's own registry: otherwise the first start after wineboot runs the menu builder,
# which makes folders under ~/.config and ~/.local. With TARVELLE_WINE_FONTS=none it gets none
# of Wine's fonts, as a prefix Debian's Wine makes by itself: every face then falls back to a
# desktop font, which runs wider than the designer's.
# Under load, Wine now and then ends wineboot early, leaving a prefix without the system's files;
# such a prefix is made again, a few times, and said on stderr.
wine_make_test_prefix() {
  wine_attempt=1
  until wine_make_prefix "$wine_loader" "winemenubuilder.exe=d"
        [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; do
    if [ "$wine_attempt" = 3 ]; then
      echo "wine-env: wineboot left $WINEPREFIX unfinished $wine_attempt times" >&2
      return 1
    fi
    echo "wine-env: wineboot left $WINEPREFIX unfinished; making it again" >&2
    "$wine_server" -k 2>/dev/null || true
    rm -rf "$WINEPREFIX"
    wine_attempt=$((wine_attempt + 1))
  done
  [ "${TARVELLE_WINE_FONTS:-}" = none ] || wine_add_fonts
  WINEDLLOVERRIDES="winemenubuilder.exe=d" "$wine_loader" reg add 'HKCU\Software\Wine\DllOverrides' \
    /v winemenubuilder.exe /d "" /f >/dev/null 2>&1
  wine_unmanage "$wine_loader"
}
