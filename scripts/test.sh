#!/bin/sh
# Installs what is needed, builds and runs the whole suite: plain, under
# AddressSanitizer with UndefinedBehaviorSanitizer, the tests of threaded code
# under ThreadSanitizer, the board build (32-bit ARM) under qemu-user, and the
# fuzz targets for a bounded time.
#
# After the plain build the other builds go on one after another in the
# background at the lowest priority, so they take only the cores the tests
# leave idle (most of a test's time is waiting on the programs it runs). Each
# stage's tests start as soon as its build is there, beside the stages still
# running, with their output in a log of their own that is printed when they
# end; the command fails when a build or a stage fails.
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

# Prints the log of every stage that has ended since the last look; stops the
# test command at the first that failed.
# (sh has no local variables: each function's names are its own.)
report() {
  [ -e "$LOGS/stages" ] || return 0
  for r_name in $(cat "$LOGS/stages"); do
    [ -e "$LOGS/$r_name-tests.rc" ] && [ ! -e "$LOGS/$r_name-tests.shown" ] || continue
    touch "$LOGS/$r_name-tests.shown"
    r_title=$(cat "$LOGS/$r_name-tests.title")
    stage "$r_title: ended"
    cat "$LOGS/$r_name-tests.log"
    if [ "$(cat "$LOGS/$r_name-tests.rc")" != 0 ]; then
      echo "== $r_title FAILED"
      exit 1
    fi
  done
}

# Waits for a background build, showing the stages that end meanwhile; on the
# build's failure prints its log and stops.
await() {
  while [ ! -e "$LOGS/$1.ok" ]; do
    report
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

# The background builds and each stage run in a session of their own (setsid:
# a shell without a terminal has no job control), so that a stop of the test
# command ends each whole group by its id.
setsid sh -c 'for c in asan tsan armhf fuzz; do
    if nice -n 19 ./scripts/build.sh "$c" >"$1/$c.log" 2>&1; then
      touch "$1/$c.ok"
    else
      touch "$1/$c.failed"
      exit 1
    fi
  done' sh "$LOGS" &
BG=$!
STAGES=""
trap 'for g in $BG $STAGES; do kill -- "-$g" 2>/dev/null || true; done' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# begin NAME TITLE COMMAND...: runs one stage's tests in the background into
# $LOGS/NAME-tests.log; its exit code goes to $LOGS/NAME-tests.rc.
begin() {
  b_name=$1 b_title=$2
  shift 2
  echo "$b_title" >"$LOGS/$b_name-tests.title"
  stage "$b_title: started"
  setsid sh -c 'rc=0; "$@" >"$0.log" 2>&1 || rc=$?; echo "$rc" >"$0.rc"' "$LOGS/$b_name-tests" "$@" &
  STAGES="$STAGES $!"
  echo "$b_name" >>"$LOGS/stages"
}

begin plain "plain tests" sh -c 'cd build && ctest -j "$JOBS" --timeout 600'

await asan
begin asan "AddressSanitizer and UndefinedBehaviorSanitizer tests" sh -c 'cd build-asan &&
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  ctest -j "$JOBS" --timeout 900 -LE nosan'

await tsan
begin tsan "ThreadSanitizer, threaded tests" sh -c 'cd build-tsan &&
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 ctest -j "$JOBS" --timeout 900 -L threaded -LE nosan'

await armhf
# The unit suite, then the record layouts and the queue between the builds.
begin armhf "board build (32-bit ARM) under qemu-user" sh -c 'cd build-armhf &&
  ctest -j "$JOBS" --timeout 900 -LE pytest &&
  ctest -j "$JOBS" --timeout 900 -R "^(common_record_layout|controller_record_layout|controller_sensor_records|crossbuild_queue)\$"'

await fuzz
begin fuzz "fuzz targets (clang, bounded time)" sh -c 'cd build-fuzz && ctest -j "$JOBS" -L fuzz --no-tests=ignore'
wait "$BG"

for w_name in $(cat "$LOGS/stages"); do
  while [ ! -e "$LOGS/$w_name-tests.rc" ]; do
    report
    sleep 2
  done
done
report
stage "all tests passed"
