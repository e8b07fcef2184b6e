#!/bin/sh
# Installs what is needed, builds and runs the whole suite: plain, under
# AddressSanitizer with UndefinedBehaviorSanitizer, the tests of threaded code
# under ThreadSanitizer, the board build (32-bit ARM) under qemu-user, and the
# fuzz targets for a bounded time.
#
# After the plain build the other builds go on one after another in the
# background at the lowest priority, so they take only the cores the tests
# leave idle (most of a test's time is waiting on the programs it runs).
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/qemu-binfmt.sh
JOBS=${JOBS:-$(nproc)}
export JOBS CTEST_OUTPUT_ON_FAILURE=1
LOGS=build-logs
rm -rf "$LOGS"
mkdir -p "$LOGS"
START=$(date +%s)

stage() {
  echo "== $1 (at $(( $(date +%s) - START )) s)"
}

# Waits for a background build; on its failure prints its log and stops.
await() {
  while [ ! -e "$LOGS/$1.ok" ]; do
    if [ -e "$LOGS/$1.failed" ] || { ! kill -0 "$BG" 2>/dev/null && [ ! -e "$LOGS/$1.ok" ]; }; then
      echo "== the $1 build failed:"
      cat "$LOGS/$1.log"
      exit 1
    fi
    sleep 2
  done
}

stage "plain build"
./scripts/build.sh plain

set -m  # the background builds in a process group of their own
(
  for c in asan tsan armhf fuzz; do
    if nice -n 19 ./scripts/build.sh "$c" >"$LOGS/$c.log" 2>&1; then
      touch "$LOGS/$c.ok"
    else
      touch "$LOGS/$c.failed"
      exit 1
    fi
  done
) &
BG=$!
set +m
# A stop of the test command ends the background builds too.
trap 'kill -- "-$BG" 2>/dev/null || true' EXIT

stage "plain tests"
(cd build && ctest -j "$JOBS" --timeout 600)

await asan
stage "AddressSanitizer and UndefinedBehaviorSanitizer tests"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest -j "$JOBS" --timeout 900 -LE nosan)

await tsan
stage "ThreadSanitizer, threaded tests"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest -j "$JOBS" --timeout 900 -L threaded -LE nosan)

await armhf
stage "board build (32-bit ARM) under qemu-user"
# The unit suite, then the record layouts and the queue between the builds.
(cd build-armhf && ctest -j "$JOBS" --timeout 900 -LE pytest &&
  ctest -j "$JOBS" --timeout 900 -R '^(common_record_layout|controller_record_layout|controller_sensor_records|crossbuild_queue)$')

await fuzz
stage "fuzz targets (clang, bounded time)"
(cd build-fuzz && ctest -j "$JOBS" -L fuzz --no-tests=ignore)
wait "$BG"
stage "all tests passed"
