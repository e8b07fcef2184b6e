#!/bin/sh
# Lets the kernel start the board build's 32-bit ARM programs under qemu-user
# (binfmt_misc), so its tests can start the system's programs as they start
# one another on the board. Installing qemu-user-static does this where
# systemd runs; elsewhere (a container, a chroot) it is done here, as root.
set -eu
entry=/proc/sys/fs/binfmt_misc/qemu-arm
if [ -e "$entry" ] && head -n 1 "$entry" | grep -qx enabled; then
  exit 0
fi
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
if [ ! -e /proc/sys/fs/binfmt_misc/register ]; then
  $SUDO mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
fi
if [ -e "$entry" ]; then
  $SUDO sh -c "echo 1 > $entry"
else
  $SUDO sh -c 'cat /usr/lib/binfmt.d/qemu-arm.conf > /proc/sys/fs/binfmt_misc/register'
fi
head -n 1 "$entry" | grep -qx enabled
