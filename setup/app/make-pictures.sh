#!/usr/bin/env bash
# Draws setup's own pictures with ImageMagick and writes them beside this script:
#   side.jpg   the wizard's side picture (120 x 260), stored in setup.exe as RCDATA "VI"
#   setup.ico  the program's icon (16 x 16 and 32 x 32)
# Both are committed; run this again only to change them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

# A night-blue to teal column with three rising rings and a ground line.
convert -size 120x260 gradient:'#0d1f4a'-'#1f8fa8' \
  -fill none -stroke '#ffffff40' -strokewidth 6 -draw 'circle 60,70 60,36' \
  -stroke '#ffffff30' -strokewidth 4 -draw 'circle 38,140 38,118' \
  -stroke '#ffffff28' -strokewidth 3 -draw 'circle 84,190 84,174' \
  -stroke none -fill '#f4c45a' -draw 'circle 60,70 60,56' \
  -fill '#0b1733' -draw 'rectangle 0,236 119,259' \
  -fill '#f4c45a' -draw 'rectangle 12,242 107,245' \
  -strip -quality 90 -sampling-factor 2x2 "$here/side.jpg"

icon() {  # icon SIZE FILE
  local s=$1 c=$(( $1 / 2 )) r=$(( $1 * 3 / 8 ))
  convert -size "${s}x${s}" xc:none \
    -fill '#1f5fa8' -draw "roundrectangle 0,0 $((s - 1)),$((s - 1)) $((s / 6)),$((s / 6))" \
    -fill '#f4c45a' -draw "circle $c,$c $c,$((c - r))" \
    -fill '#0d1f4a' -draw "rectangle $((c - 1)),$((c - r / 2)) $((c + 1)),$((c + r / 2))" \
    "$2"
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
icon 16 "$tmp/16.png"
icon 32 "$tmp/32.png"
convert "$tmp/16.png" "$tmp/32.png" "$here/setup.ico"
