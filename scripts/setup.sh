#!/bin/sh
# Installs every Debian package the build, the demo and the tests use.
set -eu
PKGS="build-essential cmake ninja-build pkg-config python3 procps psmisc mawk
 libgtest-dev libgmock-dev
 libcivetweb-dev libjson-c-dev libtinyxml2-dev libjpeg62-turbo-dev zlib1g-dev libssl-dev
 libasound2-dev libsdl1.2-dev libsdl-image1.2-dev libsdl-ttf2.0-dev libts-dev
 clang libclang-rt-14-dev
 ffmpeg dosfstools mtools fdisk curl nginx-light
 espeak-ng sox alsa-utils
 python3-nmea2
 fonts-dejavu-core fonts-nanum imagemagick libpng-dev
 libsqlite3-dev sqlite3
 libgstrtspserver-1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good"
# The board build: the 32-bit ARM cross compiler, qemu-user to run what it
# builds, and the armhf libraries beside the host's (multiarch). SDL's -dev
# packages cannot be installed for two architectures at once, so the board
# build takes SDL's headers from the host's and links its armhf libraries.
PKGS="$PKGS crossbuild-essential-armhf qemu-user-static"
ARMHF_PKGS="libgtest-dev libgmock-dev libcivetweb-dev libjson-c-dev libtinyxml2-dev libjpeg62-turbo-dev
 zlib1g-dev libssl-dev libasound2-dev libts-dev libpng-dev libsdl1.2debian libsdl-image1.2 libsdl-ttf2.0-0
 libsqlite3-dev"
for p in $ARMHF_PKGS; do PKGS="$PKGS $p:armhf"; done

SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
update=""
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
  $SUDO dpkg --add-architecture armhf
  update=1
fi
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ] || [ -n "$update" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  [ -z "$missing" ] || $SUDO apt-get install -y -q --no-install-recommends $missing
fi

# Room in the message queue: on a board the system's one queue holds
# thousands of records, while a host's default (kernel.msgmnb, 16 KiB) holds
# 20, so one program's unread reports fill it for every program. The running
# kernel's limit is raised where this user may; elsewhere (a container) it
# stays, and the controller's start says what its queue got.
QUEUE_BYTES=4194304
have=$(cat /proc/sys/kernel/msgmnb 2>/dev/null || echo 0)
if [ "$have" -lt "$QUEUE_BYTES" ]; then
  if $SUDO sh -c "echo $QUEUE_BYTES > /proc/sys/kernel/msgmnb" 2>/dev/null; then
    echo "setup: message queue limit (kernel.msgmnb) raised from $have to $QUEUE_BYTES bytes"
  else
    echo "setup: message queue limit (kernel.msgmnb) stays $have bytes: this system does not let it be raised" >&2
  fi
fi
