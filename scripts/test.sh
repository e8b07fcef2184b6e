#!/bin/sh
# Installs what is needed, builds and runs the whole suite three times:
# plain, under AddressSanitizer with UndefinedBehaviorSanitizer, and the tests
# of threaded code under ThreadSanitizer.
set -eu
cd "$(dirname "$0")/.."
./scripts/setup.sh
JOBS=${JOBS:-$(nproc)}
export CTEST_OUTPUT_ON_FAILURE=1

build() {  # dir sanitizer
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBB_SANITIZE="$2" >/dev/null
  cmake --build "$1" -j "$JOBS"
}

echo "== plain build and tests"
build build ""
(cd build && ctest -j "$JOBS" --timeout 600)

echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
build build-asan address
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest -j "$JOBS" --timeout 900 -LE nosan)

echo "== ThreadSanitizer, threaded tests"
build build-tsan thread
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
  ctest -j "$JOBS" --timeout 900 -L threaded -LE nosan)
echo "== board build (32-bit ARM) under qemu-user"
./scripts/qemu-binfmt.sh
cmake -S . -B build-armhf -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-armhf.cmake" -DBB_HOST_BUILD_DIR="$PWD/build" >/dev/null
cmake --build build-armhf -j "$JOBS"
# The unit suite, then the record layouts and the queue between the builds.
(cd build-armhf && ctest -j "$JOBS" --timeout 900 -LE pytest &&
  ctest -j "$JOBS" --timeout 900 -R '^(common_record_layout|controller_record_layout|controller_sensor_records|crossbuild_queue)$')

echo "== fuzz targets (clang, bounded time)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBB_FUZZ=ON >/dev/null
cmake --build build-fuzz -j "$JOBS" --target fuzz_all
(cd build-fuzz && ctest -j "$JOBS" -L fuzz --no-tests=ignore)
echo "== all tests passed"
