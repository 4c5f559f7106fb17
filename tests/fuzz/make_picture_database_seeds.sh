#!/usr/bin/env bash
# Writes seed databases for fuzz_picture_database into the folder given (default
# tests/fuzz/corpus_picture_database): empty, one picture and three pictures, at small sizes so
# the fuzzer mutates frames rather than pixels. Usage: make_picture_database_seeds.sh CLI [DIR]
set -euo pipefail
cli="$1"
out="${2:-$(dirname "$0")/corpus_picture_database}"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/empty" "$work/one" "$work/three/sub"
convert -size 8x6 gradient:red-blue "$work/one/a.png"
cp "$work/one/a.png" "$work/three/a.png"
convert -size 9x7 xc:green "BMP3:$work/three/sub/b.bmp"
convert -size 5x5 plasma:fractal "$work/three/c.jpg"
printf 'not a picture' > "$work/three/d.gif"
export LOOKWISE_CONFIG_DIR="$work/config"
"$cli" database create --quiet --folder "$work/empty" --output "$out/empty.lkwdb" --name ""
"$cli" database create --quiet --folder "$work/one" --output "$out/one.lkwdb" --size 2x2
"$cli" database create --quiet --folder "$work/three" --output "$out/three.lkwdb" --size 3x1 \
    --name "Three"
