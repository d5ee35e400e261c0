#!/usr/bin/env bash
# progress_skins.sh DIR: progress-window skins with exact colours, for pictures that every build
# must draw alike: solid bars (BMP data under their .jpg names; the decoders go by content) and a
# mask that cuts 4 x 4 squares from the corners (white is cut away).
set -euo pipefail
dir=$1
mkdir -p "$dir"
width=100
height=12

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"; }

# bmp FILE PIXEL-FUNCTION: a 24-bit bottom-up BMP of width x height; the function prints the
# pixel at x y as \xBB\xGG\xRR.
bmp() {
  local file=$1 pixel=$2 size=$((width * height * 3))
  {
    printf 'BM'
    le32 $((54 + size))
    le32 0
    le32 54
    le32 40
    le32 $width
    le32 $height
    printf '\x01\x00\x18\x00'
    le32 0
    le32 $size
    le32 2835
    le32 2835
    le32 0
    le32 0
    local x y
    for ((y = height - 1; y >= 0; y--)); do
      for ((x = 0; x < width; x++)); do
        "$pixel" "$x" "$y"
      done
    done
  } >"$file"
}
empty() { printf '\x48\x38\x30'; }
full() { printf '\x60\xc0\x30'; }
mask() {
  if { [ "$1" -lt 4 ] || [ "$1" -ge $((width - 4)) ]; } &&
    { [ "$2" -lt 4 ] || [ "$2" -ge $((height - 4)) ]; }; then
    printf '\xff\xff\xff'
  else
    printf '\x00\x00\x00'
  fi
}
bmp "$dir/updatebar_n.jpg" empty
bmp "$dir/updatebar_o.jpg" full
bmp "$dir/updatebar_Mask.bmp" mask
