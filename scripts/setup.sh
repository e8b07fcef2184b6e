#!/bin/sh
# Installs every Debian package the build, the demo and the tests use.
set -eu
PKGS="build-essential cmake ninja-build pkg-config python3 procps psmisc
 libgtest-dev libgmock-dev
 libcivetweb-dev libjson-c-dev libtinyxml2-dev libjpeg62-turbo-dev zlib1g-dev libssl-dev
 libasound2-dev libsdl1.2-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libts-dev
 clang libclang-rt-14-dev
 ffmpeg dosfstools mtools fdisk curl nginx-light wrk
 fonts-dejavu-core fonts-nanum imagemagick libpng-dev"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" = 0 ] || SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi
