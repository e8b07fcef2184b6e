#!/bin/sh
# Installs what is needed, builds, makes a host board root and starts the
# system in it. BB_DEMO_ROOT names the board root (default ./board-root).
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
JOBS=${JOBS:-$(nproc)}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"
ROOT=${BB_DEMO_ROOT:-$PWD/board-root}
./build/bin/boardctl init "$ROOT"
ROOT=$(cd "$ROOT" && pwd)
export BB_BOARD_ROOT="$ROOT"
echo "board root: $ROOT (change it while the system runs: build/bin/boardctl -r $ROOT ...)"
if [ "${BB_DEMO_DRIVE:-0}" = 1 ]; then
  # The recorded drive into the GPS port, once the controller has opened it.
  (while [ ! -e "$ROOT/dev/ttyS4.owner" ]; do sleep 0.2; done
   ./build/bin/boardctl -r "$ROOT" gps tests/system/gpsdrive/drive.nmea) &
fi
if [ -x "$ROOT/mnt/blackbox/bin/mainctl" ]; then
  exec "$ROOT/mnt/blackbox/bin/mainctl"
fi
echo "no controller is built yet; the board root is ready"
