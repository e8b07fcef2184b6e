#!/bin/sh
# Makes the seed cards of the fuzz corpus with mkfs.fat and mtools: small
# FAT32 and FAT16 (both cut short) and FAT12 volumes with long names, folders and a
# file in a folder, and the FAT12 one behind a partition table. Each file
# ends in the byte that tells the fuzz target how to open it.
set -eu
out=$(cd "$(dirname "$0")" && pwd)/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null
cd "$work"
printf 'x' > a; head -c 1500 /dev/zero | tr '\0' 'r' > 20240102_030405_INF_F.avi
fill() {  # image[@@offset]
  mmd -i "$1" ::/INF ::/EVENT
  mcopy -i "$1" 20240102_030405_INF_F.avi ::/INF/
  mcopy -i "$1" a "::/EVENT/Event clip.mp4"
  mcopy -i "$1" a ::/README.TXT
  mcopy -i "$1" 20240102_030405_INF_F.avi "::/a long root name.avi"
}
seed() {  # image mode-byte name
  cp "$1" "$out/$3"
  printf "\\$(printf '%03o' "$2")" >> "$out/$3"
}
# mtools reads a FAT32 volume only from 65525 clusters on: the card is cut
# after its FATs and first folders (the reader then finds later clusters
# missing).
truncate -s 33M f32.img && mkfs.fat -F 32 -s 1 -n SEED f32.img >/dev/null && fill f32.img
truncate -s 560K f32.img
seed f32.img 0 fat32.img
mkfs.fat -F 12 -C f12.img 64 -n SEED >/dev/null && fill f12.img
seed f12.img 0 fat12.img
truncate -s 2200K f16.img && mkfs.fat -F 16 -s 1 -r 64 f16.img >/dev/null && fill f16.img
truncate -s 32K f16.img
seed f16.img 0 fat16_cut.img
# A partition table whose first partition starts at sector 1.
{ head -c 454 /dev/zero; printf '\001\000\000\000'; head -c 52 /dev/zero; printf '\125\252'; cat f12.img; } > p12.img
seed p12.img 1 fat12_partitioned.img
