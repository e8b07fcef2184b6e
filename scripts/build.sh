#!/bin/sh
# Configures and builds one of the test command's builds:
#   plain | asan | tsan | armhf | fuzz
set -eu
cd "$(dirname "$0")/.."
JOBS=${JOBS:-$(nproc)}
case "$1" in
  plain) dir=build; set -- -DBB_SANITIZE= ;;
  asan) dir=build-asan; set -- -DBB_SANITIZE=address ;;
  tsan) dir=build-tsan; set -- -DBB_SANITIZE=thread ;;
  armhf) dir=build-armhf
    set -- -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchain-armhf.cmake" -DBB_HOST_BUILD_DIR="$PWD/build" ;;
  fuzz) dir=build-fuzz; export CC=clang CXX=clang++; set -- -DBB_FUZZ=ON ;;
  *) echo "usage: $0 plain|asan|tsan|armhf|fuzz" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if [ "$dir" = build-fuzz ]; then
  cmake --build "$dir" -j "$JOBS" --target fuzz_all
else
  cmake --build "$dir" -j "$JOBS"
fi
