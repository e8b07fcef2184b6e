#!/bin/sh
# Makes the host board's voice prompts from the prompt table: one wave file
# per stem (22.05 kHz, mono, 16 bits), spoken by espeak-ng, or a sox tone for
# the sounds that are not words. Usage: make_voicepack.sh VoicePrompts.def OUT
set -eu
def=$1
out=$2
tmp="$out.tmp"
rm -rf "$tmp"
mkdir -p "$tmp/wav" "$tmp/upgrade"

tone() {  # file sox-synth-arguments...
  f=$1
  shift
  sox -n -r 22050 -c 1 -b 16 "$f" synth "$@"
}

sed -n 's/^X(\([0-9]*\), "\([^"]*\)")$/\1 \2/p' "$def" | while read -r id stem; do
  if [ "$id" -ge 104 ] && [ "$id" -le 109 ]; then dir=upgrade; else dir=wav; fi
  f="$tmp/$dir/$stem.wav"
  [ -e "$f" ] && continue
  case "$stem" in
    1KHz) tone "$f" 1.0 sine 1000 vol 0.5 ;;
    WAV_BCSND) tone "$f" 0.2 sine 880 vol 0.5 ;;
    touch) tone "$f" 0.05 sine 2000 vol 0.5 ;;
    popup) tone "$f" 0.15 sine 660 vol 0.5 ;;
    shutter) tone "$f" 0.12 whitenoise vol 0.4 ;;
    ring) tone "$f" 0.6 sine 1200 sine 1500 vol 0.4 ;;
    power_off_ring) tone "$f" 0.8 sine 1500-500 vol 0.5 ;;
    alive) tone "$f" 0.1 sine 1000 vol 0.3 ;;
    *_effect) tone "$f" 0.3 square 1000 vol 0.3 ;;
    *)
      text=$(echo "$stem" | tr '_' ' ' | sed -e 's/\bsd\b/S D/g' -e 's/\bspk \([0-9]\)/speaker \1/' \
        -e 's/\bfcws\b/forward collision warning/' -e 's/\bldws\b/lane departure warning/' \
        -e 's/\brcws\b/rear collision warning/' -e 's/\bgps\b/G P S/g' -e 's/\blcd\b/L C D/' \
        -e 's/\badas\b/driver assistance/' -e 's/\bbattary\b/battery/' -e 's/\brtc\b/clock/' \
        -e 's/\bwifi\b/wi fi/g' -e 's/\bkor\b/korean/' -e 's/\bnoexist\b/not connected/' \
        -e 's/\bautopark\b/auto park/' -e 's/\bclock \([0-9]*\)/\1 o clock/' -e 's/\bhour \([0-9]*\)/\1 hours/')
      espeak-ng -v en -s 170 -w "$tmp/raw.wav" "$text"
      # espeak-ng writes 22.05 kHz mono already; sox gives every file one header form.
      sox "$tmp/raw.wav" -r 22050 -c 1 -b 16 "$f"
      rm -f "$tmp/raw.wav"
      ;;
  esac
done
printf "1.0.0" > "$tmp/version.txt"
rm -rf "$out"
mv "$tmp" "$out"
