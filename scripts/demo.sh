#!/bin/sh
# Installs what is needed, builds, makes a host board root and runs the
# system in it as the unit would: the controller starts again after a reboot
# and the demo ends when the unit powers off or on a signal.
# BB_DEMO_ROOT names the board root (default ./board-root); BB_BUILD_DIR names
# the build folder (default ./build); BB_DEMO_BUILD=0 uses the programs
# already built there.
set -eu
cd "$(dirname "$0")/.."
BUILD=${BB_BUILD_DIR:-build}
if [ "${BB_DEMO_BUILD:-1}" != 0 ]; then
  ./scripts/setup.sh
  JOBS=${JOBS:-$(nproc)}
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD" -j "$JOBS"
fi
ROOT=${BB_DEMO_ROOT:-$PWD/board-root}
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
if [ "${BB_DEMO_DRIVE:-0}" = 1 ]; then
  # The recorded drive into the GPS port, once the controller has opened it.
  (while [ ! -e "$ROOT/dev/ttyS4.owner" ]; do sleep 0.2; done
   "$BUILD/bin/boardctl" -r "$ROOT" gps tests/system/gpsdrive/drive.nmea) &
fi
echo "access point pass phrase of this unit: the WPAPSK line of $ROOT/mnt/blackbox/bin/network_ap.cfg"
MAINCTL=$ROOT/mnt/blackbox/bin/mainctl
if [ ! -x "$MAINCTL" ]; then
  echo "no controller is built yet; the board root is ready"
  exit 0
fi

# A signal to the demo goes on to the controller, which ends the system.
pid=
sig=
trap 'sig=INT; [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true' INT
trap 'sig=TERM; [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true' TERM
while :; do
  "$MAINCTL" &
  pid=$!
  while :; do
    rc=0
    wait "$pid" || rc=$?
    # A trap cuts the wait short; the controller may still be ending.
    kill -0 "$pid" 2>/dev/null || break
  done
  pid=
  if [ -n "$sig" ]; then
    echo "demo: ended by SIG$sig (the controller exited with $rc)"
    exit 0
  fi
  case $rc in
    81) echo "demo: the unit rebooted (exit 81): starting the controller again" ;;
    80) echo "demo: the unit powered off (exit 80)"; exit 0 ;;
    83)
      echo "demo: another instance holds this board root or queue key; give a second instance its own" \
           "BB_DEMO_ROOT, BB_IPC_KEY and BB_HTTP_PORT"
      exit 1 ;;
    *) echo "demo: the controller ended with exit code $rc"; exit "$rc" ;;
  esac
done
