#!/bin/sh
# Starts or stops the wineserver of the wine prefix WINEPREFIX around the
# tests of the Windows build, so that no test pays for wine's start-up and
# no server started by a test lingers on ctest's output pipes.
#
#   sh tests/windows/wine_server.sh start|stop WINESERVER WINEBOOT
#
# start: ends a server left by the build's test discovery, starts one that
# waits a minute after the last Windows process has ended before it goes,
# and boots the prefix (making it when it is new), all detached from this
# script's output. The minute bridges any pause between the tests; a ctest
# run that is interrupted leaves the server for no longer. stop: ends that
# server and every Windows process under it at once.
set -eu

usage() {
  echo "usage: $0 start|stop WINESERVER WINEBOOT" >&2
  exit 2
}
[ $# -eq 3 ] || usage
action=$1 wineserver=$2 wineboot=$3
[ -n "${WINEPREFIX:-}" ] || { echo "wine_server: WINEPREFIX is not set" >&2 && exit 2; }

case $action in
start)
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  "$wineserver" -p60 </dev/null >/dev/null 2>&1
  if ! "$wineboot" </dev/null >"$WINEPREFIX.boot.log" 2>&1; then
    echo "wine_server: wineboot failed in $WINEPREFIX:" >&2
    cat "$WINEPREFIX.boot.log" >&2
    exit 1
  fi
  echo "wine_server: wineserver running for $WINEPREFIX"
  ;;
stop)
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w </dev/null >/dev/null 2>&1 || true
  echo "wine_server: wineserver stopped for $WINEPREFIX"
  ;;
*) usage ;;
esac
