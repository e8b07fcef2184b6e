#!/bin/sh
# Runs the whole test command beside busy processes, as on a shared CI
# machine, and stops them at the end whatever happens:
#   scripts/test-under-load.sh [N [COMMAND ...]]
# N busy processes (default: one per core) beside COMMAND (default:
# scripts/test.sh); the exit code is the command's.
set -eu
cd "$(dirname "$0")/.."
n=${1:-$(nproc)}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || set -- ./scripts/test.sh
case "$n" in
  ''|*[!0-9]*) echo "usage: $0 [N [COMMAND ...]]" >&2; exit 2 ;;
esac

busy=""
stop_busy() {
  for pid in $busy; do kill "$pid" 2>/dev/null || true; done
  for pid in $busy; do wait "$pid" 2>/dev/null || true; done
  busy=""
}
trap stop_busy EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Each busy process spins and, now and then, looks whether this script still
# runs, so that none outlives it even when it is killed outright.
i=0
while [ "$i" -lt "$n" ]; do
  sh -c 'while kill -0 "$1" 2>/dev/null; do j=0; while [ "$j" -lt 100000 ]; do j=$((j + 1)); done; done' busy $$ &
  busy="$busy $!"
  i=$((i + 1))
done
echo "== $n busy processes beside: $*"
"$@"
