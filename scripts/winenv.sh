# Sourced by run.sh and test.sh: a private Wine prefix inside the build folder,
# one persistent wineserver, and Xvfb when there is no display.
#
#   molv_wine_up BUILD        the program's prefix, BUILD/wineprefix
#   molv_wine_up BUILD test   the tests' prefix, BUILD/wineprefix-test: no crash
#                             dialog, no sound driver, only Wine's own faces,
#                             fixed locale and time zone
#
# Sets MOLV_STARTED_XVFB / MOLV_STARTED_WINESERVER so molv_wine_down stops only
# what it started. MOLV_WINEPREFIX chooses another prefix.

molv_wine_up() {
  local build="$1" mode="${2:-}"
  local here
  here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  build="$(cd "$build" && pwd)"
  if [ "$mode" = test ]; then
    export WINEPREFIX="${MOLV_WINEPREFIX:-$build/wineprefix-test}"
    # the same results on every machine: no host faces (fontconfig sees none),
    # one locale, one time zone
    mkdir -p "$build/fontconfig"
    cat >"$build/fontconfig/fonts.conf" <<EOF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig><cachedir>$build/fontconfig/cache</cachedir></fontconfig>
EOF
    export FONTCONFIG_FILE="$build/fontconfig/fonts.conf"
    export LC_ALL=C.UTF-8 TZ=UTC
  else
    export WINEPREFIX="${MOLV_WINEPREFIX:-$build/wineprefix}"
  fi
  export WINEARCH=win64
  : "${WINEDEBUG:=-all}"; export WINEDEBUG
  # no prompts to fetch add-ons for a new prefix
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

  MOLV_STARTED_XVFB=
  if [ -z "${DISPLAY:-}" ]; then
    local n=90
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    MOLV_STARTED_XVFB=$!
    export DISPLAY=":$n"
    local i
    for i in $(seq 1 100); do
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY" >&2; return 1; }
  fi

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Making the Wine prefix $WINEPREFIX"
    timeout 180 wineboot -i >/dev/null 2>&1 || true
    timeout 60 wineserver -w || true
    [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot did not make $WINEPREFIX" >&2; return 1; }
    if [ "$mode" = test ]; then
      timeout 60 wine regedit /S "$(winepath_w "$here/wine-test.reg")" >/dev/null 2>&1 ||
        { echo "could not load the test settings into $WINEPREFIX" >&2; return 1; }
      timeout 60 wineserver -w || true
    fi
  fi
  # Wine's own faces (Tahoma for dialogs, Marlett for caption buttons, the
  # bitmap faces) are not picked up from the package's folder here; put them in
  # the prefix
  local fonts="$WINEPREFIX/drive_c/windows/Fonts"
  if [ -d /usr/share/wine/fonts ] && [ -d "$fonts" ] && [ ! -f "$fonts/tahoma.ttf" ]; then
    cp /usr/share/wine/fonts/*.ttf /usr/share/wine/fonts/*.fon "$fonts/" 2>/dev/null || true
  fi
  # the prefix is ours alone, so its server is ours to start and stop
  MOLV_STARTED_WINESERVER=
  wineserver -p && MOLV_STARTED_WINESERVER=1
  return 0
}

# a host path as Wine sees it (drive Z: is the host's root)
winepath_w() {
  printf 'Z:%s' "$1" | tr / '\\'
}

molv_wine_down() {
  if [ -n "${MOLV_STARTED_WINESERVER:-}" ]; then
    wineserver -k 2>/dev/null || true
    timeout 20 wineserver -w 2>/dev/null || true
  fi
  if [ -n "${MOLV_STARTED_XVFB:-}" ]; then
    kill "$MOLV_STARTED_XVFB" 2>/dev/null || true
    wait "$MOLV_STARTED_XVFB" 2>/dev/null || true
  fi
}
