#!/bin/sh
# Installs what is needed, builds, makes a host board root and runs the
# system in it as the unit would: the controller starts again after a reboot
# and the demo ends when the unit powers off or on a signal.
# BB_DEMO_ROOT names the board root (default ./board-root); BB_BUILD_DIR names
# the build folder (default ./build); the phone API is on BB_HTTP_PORT
# (default 8080). Only what the demo runs is built (the target "demo");
# BB_DEMO_BUILD=all builds the tests and benchmarks as well first,
# BB_DEMO_BUILD=0 uses the programs already built there.
set -eu
cd "$(dirname "$0")/.."
BUILD=${BB_BUILD_DIR:-build}
case ${BB_DEMO_BUILD:-1} in
  0) ;;
  *)
    ./scripts/setup.sh
    JOBS=${JOBS:-$(nproc)}
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    if [ "${BB_DEMO_BUILD:-1}" = all ]; then
      cmake --build "$BUILD" -j "$JOBS"
    else
      cmake --build "$BUILD" -j "$JOBS" --target demo
    fi ;;
esac
ROOT=${BB_DEMO_ROOT:-$PWD/board-root}
# The unit's port 80 would need root on a host.
export BB_HTTP_PORT="${BB_HTTP_PORT:-8080}"
PORT=$BB_HTTP_PORT
# A second demo on a running board root would put its inputs back under the
# first one's feet.
if [ -e "$ROOT/run/mainctl.pid" ] && ! flock -n "$ROOT/run/mainctl.pid" true; then
  echo "demo: a controller (pid $(cat "$ROOT/run/mainctl.pid")) runs on $ROOT already; give a second" \
       "instance its own BB_DEMO_ROOT, BB_IPC_KEY and BB_HTTP_PORT"
  exit 1
fi
"$BUILD/bin/boardctl" init "$ROOT"
ROOT=$(cd "$ROOT" && pwd)
export BB_BOARD_ROOT="$ROOT"
echo "board root: $ROOT (change it while the system runs: $BUILD/bin/boardctl -r $ROOT ...)"
echo "access point pass phrase of this unit: the WPAPSK line of $ROOT/mnt/blackbox/bin/network_ap.cfg"
echo "phone API: http://127.0.0.1:$PORT/ (docs/PHONE_API.md)"
MAINCTL=$ROOT/mnt/blackbox/bin/mainctl
if [ ! -x "$MAINCTL" ]; then
  echo "no controller is built yet; the board root is ready"
  exit 0
fi

# The unit's output reaches the terminal through a watch: a recorder that
# cannot serve the phone ends the demo, which would otherwise look like a
# working one. The demo holds the pipe open, so the watch reads on across
# the controller's restarts and ends with the last program writing to it.
PIPE=$ROOT/run/demo.pipe
rm -f "$PIPE"
mkfifo "$PIPE"
exec 3<>"$PIPE"
( trap '' INT TERM
  exec mawk -W interactive -v demo=$$ \
    '{ print; fflush() } !told && /BBHttp daemon crate FAIL\./ { told = 1; system("kill -USR1 " demo) }' ) \
  <"$PIPE" 3>&- &
watch=$!
feeder=
cleanup() {
  [ -z "$feeder" ] || kill "$feeder" 2>/dev/null || true
  exec 3>&-
  # What the watch still holds reaches the terminal before the demo ends.
  n=0
  while kill -0 "$watch" 2>/dev/null && [ "$n" -lt 50 ]; do sleep 0.1; n=$((n + 1)); done
  kill "$watch" 2>/dev/null || true
  rm -f "$PIPE"
}
trap cleanup EXIT

# The demo's own lines take the same way, after the unit's lines before them.
say() { echo "$@" >&3; }

# A signal to the demo goes on to the controller, which ends the system.
pid=
sig=
trap 'sig=INT; [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true' INT
trap 'sig=TERM; [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true' TERM
trap 'sig=HTTP; [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true' USR1
while :; do
  "$MAINCTL" >"$PIPE" 2>&1 3>&- &
  pid=$!
  if [ "${BB_DEMO_DRIVE:-0}" = 1 ] && [ -z "$feeder" ]; then
    # The recorded drive into the GPS port, once this controller has opened
    # it: a port file another controller left names a program that has ended.
    ( while kill -0 "$pid" 2>/dev/null && [ "$(cat "$ROOT/dev/ttyS4.owner" 2>/dev/null)" != "$pid" ]; do
        sleep 0.2
      done
      kill -0 "$pid" 2>/dev/null || exit 0
      exec "$BUILD/bin/boardctl" -r "$ROOT" gps tests/system/gpsdrive/drive.nmea ) >"$PIPE" 2>&1 3>&- &
    feeder=$!
  fi
  while :; do
    rc=0
    wait "$pid" || rc=$?
    # A trap cuts the wait short; the controller may still be ending.
    kill -0 "$pid" 2>/dev/null || break
  done
  pid=
  case $sig in
    HTTP)
      say "demo: the recorder cannot serve the phone API on port $PORT (BB_HTTP_PORT): another program" \
           "listens there, or a port below 1024 needs root; give this instance a free BB_HTTP_PORT"
      exit 1 ;;
    ?*)
      say "demo: ended by SIG$sig (the controller exited with $rc)"
      exit 0 ;;
  esac
  case $rc in
    81) say "demo: the unit rebooted (exit 81): starting the controller again" ;;
    80) say "demo: the unit powered off (exit 80)"; exit 0 ;;
    83)
      say "demo: another instance holds this board root or queue key; give a second instance its own" \
           "BB_DEMO_ROOT, BB_IPC_KEY and BB_HTTP_PORT"
      exit 1 ;;
    *) say "demo: the controller ended with exit code $rc"; exit "$rc" ;;
  esac
done
