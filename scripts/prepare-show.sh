#!/usr/bin/env bash
# Prepares a working folder with the default sounds and pictures (files already
# there are kept): prepare-show.sh <folder> <build folder>
set -euo pipefail
dir="$1"; build="$2"
mkdir -p "$dir"
# Ball sounds, spoken in Portuguese.
for n in $(seq 1 75); do
  f="$dir/sp$(printf %02d "$n").wav"
  [ -f "$f" ] || espeak-ng -v pt-br -s 140 -w "$f" "$n" 2>/dev/null || true
done
[ -f "$dir/beep.wav" ] || sox -n -r 22050 -b 16 "$dir/beep.wav" synth 0.15 sine 1000 vol 0.5 2>/dev/null || true
[ -f "$dir/sompedra.wav" ] || sox -n -r 22050 -b 16 "$dir/sompedra.wav" synth 0.25 sine 660 : synth 0.25 sine 880 vol 0.5 2>/dev/null || true
[ -f "$dir/fimjogo.wav" ] || sox -n -r 22050 -b 16 "$dir/fimjogo.wav" synth 1.2 sine 440:1320 vol 0.5 2>/dev/null || true
# Pictures of the prizes and the presentation, made by our own tool.
# It draws offscreen, with a runtime folder of its own (private, removed after),
# so that it needs no graphical session and Qt has nothing to warn about.
if [ -x "$build/quelvo-assets" ]; then
  runtime="$(mktemp -d)"
  trap 'rm -rf "$runtime"' EXIT
  XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$build/quelvo-assets" "$dir"
fi
