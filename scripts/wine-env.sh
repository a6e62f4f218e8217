#!/usr/bin/env bash
# One Wine prefix and one Xvfb display per test run, kept in a state folder.
#
#   wine-env.sh [-d STATE_DIR] start             fresh prefix + Xvfb; writes STATE_DIR/env
#   wine-env.sh [-d STATE_DIR] stop              stops the wineserver and the Xvfb of STATE_DIR
#   wine-env.sh [-d STATE_DIR] run CMD...        runs CMD with the environment of STATE_DIR
#   wine-env.sh [-d STATE_DIR] session CMD...    start, run CMD, stop (also on failure)
#   wine-env.sh [-d STATE_DIR] map LETTER FOLDER [TYPE]
#                                                drive LETTER: shows FOLDER; TYPE is fixed
#                                                (default), removable, cdrom or remote
#   wine-env.sh [-d STATE_DIR] unmap LETTER      drive LETTER: no longer exists
#   wine-env.sh [-d STATE_DIR] winver VERSION    Wine reports win95, win98, nt40, nt351, winxp, win7, ...
#   wine-env.sh label FOLDER LABEL               volume label of a drive whose root is FOLDER
#
# STATE_DIR defaults to build/wine. The env file is plain `export NAME=value`
# lines: tests source it (or parse it) to reach the same prefix and display.
# Drives are mapped through Wine's mount manager by the test driver
# (BRIXEL_BIN_DIR/driver.exe, default build/bin), because the mount manager
# reads a drive's type and label only when the drive is defined: set the label
# first, then map (again).
# Every call into Wine runs under `timeout`, so a wedged prefix fails a step
# instead of hanging the caller.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
state=$root/build/wine
if [ "${1:-}" = -d ]; then
  mkdir -p "$2"
  state=$(cd "$2" && pwd)  # Wine takes only absolute prefix paths
  shift 2
fi
command=${1:-}
[ $# -gt 0 ] && shift

WINE_TIMEOUT=${WINE_TIMEOUT:-60}

die() { echo "wine-env: $*" >&2; exit 1; }

# The environment every Wine call of the run shares. Mono and Gecko are
# switched off so no installer prompt ever appears; the menu builder would only
# write desktop files outside the prefix.
wine_environment() {
  export WINEPREFIX=$state/prefix
  export WINEARCH=win32
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
}

load_env() {
  [ -f "$state/env" ] || die "no Wine environment in $state (run: wine-env.sh -d $state start)"
  # shellcheck disable=SC1091
  . "$state/env"
}

# A pid belongs to us only if it still runs the program we started.
is_our_xvfb() {
  local pid=$1
  [ -r "/proc/$pid/cmdline" ] && tr '\0' ' ' < "/proc/$pid/cmdline" | grep -q '^Xvfb '
}

stop_all() {
  if [ -d "$state/prefix" ]; then
    wine_environment
    timeout -k 5 20 wineserver -k >/dev/null 2>&1 || true
    timeout -k 5 20 wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -f "$state/xvfb.pid" ]; then
    local pid
    pid=$(cat "$state/xvfb.pid")
    if is_our_xvfb "$pid"; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do is_our_xvfb "$pid" || break; sleep 0.1; done
      is_our_xvfb "$pid" && kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$state/xvfb.pid"
  fi
  rm -f "$state/env"
}

# Starts Xvfb on the first free display from 90 up. Another run may grab the
# same number between the check and the start, so a failed start moves on.
start_xvfb() {
  local n pid
  for n in $(seq 90 189); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    setsid Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset \
      </dev/null >"$state/xvfb.log" 2>&1 &
    pid=$!
    for _ in $(seq 100); do
      if ! kill -0 "$pid" 2>/dev/null; then break; fi
      if [ -e "/tmp/.X11-unix/X$n" ] && timeout 5 xdpyinfo -display ":$n" >/dev/null 2>&1; then
        echo "$pid" > "$state/xvfb.pid"
        DISPLAY=:$n
        return 0
      fi
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  die "no free X display between :90 and :189"
}

# Settings that keep windows nobody asked for off the display: no crash
# dialog, no Mono/Gecko installers. Windows are unmanaged: Xvfb has no window
# manager, and a managed window would wait 2 s on closing for a state change
# that never comes.
prefix_settings() {
  cat <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\DllOverrides]
"mscoree"=""
"mshtml"=""
"winemenubuilder.exe"=""

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
EOF
}

start_all() {
  local began=$SECONDS
  mkdir -p "$state"
  stop_all
  rm -rf "$state/prefix"
  trap 'stop_all' EXIT
  start_xvfb
  wine_environment
  export DISPLAY
  # The server outlives this script and serves every test of the run; its
  # output goes to a file so no caller waits on an inherited pipe.
  mkdir -p "$WINEPREFIX"
  setsid wineserver -p </dev/null >"$state/wineserver.log" 2>&1 \
    || die "wineserver did not start (see $state/wineserver.log)"
  timeout -k 5 "$WINE_TIMEOUT" wineboot -i </dev/null >"$state/wineboot.log" 2>&1 \
    || die "wineboot failed (see $state/wineboot.log)"
  prefix_settings > "$state/settings.reg"
  timeout -k 5 "$WINE_TIMEOUT" wine regedit /S "$(winepath_of "$state/settings.reg")" \
    </dev/null >>"$state/wineboot.log" 2>&1 || die "registry settings failed"
  {
    echo "export WINEPREFIX='$WINEPREFIX'"
    echo "export WINEARCH=$WINEARCH"
    echo "export WINEDEBUG=$WINEDEBUG"
    echo "export WINEDLLOVERRIDES='$WINEDLLOVERRIDES'"
    echo "export DISPLAY=$DISPLAY"
  } > "$state/env"
  trap - EXIT
  echo "wine-env: prefix $WINEPREFIX on display $DISPLAY ready in $((SECONDS - began)) s"
}

# Wine's drive Z: is the Unix root.
winepath_of() { printf 'Z:%s' "${1//\//\\}"; }

run_driver() {
  local driver=${BRIXEL_BIN_DIR:-$root/build/bin}/driver.exe
  [ -f "$driver" ] || die "no test driver at $driver (build first)"
  timeout -k 5 "$WINE_TIMEOUT" wine "$driver" "$@" </dev/null
}

check_letter() {
  [[ $1 =~ ^[A-Ya-y]$ ]] || die "drive letter must be A to Y, not '$1'"
}

case $command in
  start) start_all ;;
  stop) stop_all ;;
  run)
    [ $# -gt 0 ] || die "run needs a command"
    load_env
    exec "$@" ;;
  session)
    [ $# -gt 0 ] || die "session needs a command"
    start_all
    trap 'stop_all' EXIT
    load_env
    "$@" ;;
  map)
    [ $# -eq 2 ] || [ $# -eq 3 ] || die "map needs LETTER FOLDER [TYPE]"
    check_letter "$1"
    [ -d "$2" ] || die "no folder $2"
    load_env
    run_driver drive "$1" "$(cd "$2" && pwd)" "${3:-fixed}" ;;
  unmap)
    [ $# -eq 1 ] || die "unmap needs LETTER"
    check_letter "$1"
    load_env
    run_driver drive "$1" - fixed ;;
  winver)
    [ $# -eq 1 ] || die "winver needs a version such as win95, win98, nt40"
    load_env
    timeout -k 5 "$WINE_TIMEOUT" wine reg add 'HKCU\Software\Wine' /v Version /d "$1" /f \
      </dev/null >/dev/null 2>&1 || die "could not set the Windows version to $1" ;;
  label)
    [ $# -eq 2 ] || die "label needs FOLDER LABEL"
    [ -d "$1" ] || die "no folder $1"
    printf '%s' "$2" > "$1/.windows-label" ;;
  *)
    sed -n '2,/^set -euo/p' "$0" | sed '$d' >&2
    exit 2 ;;
esac
