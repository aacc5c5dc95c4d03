#!/usr/bin/env bash
# Draws the About window's picture: a pale grey field with a close-up of an
# eye with a light-blue iris at its left edge, 409 x 293, baseline JPEG.
#   tools/make_about_picture.sh [output]    default about/oko.jpg
# Needs ImageMagick's convert. The result is committed; run this only to
# change the picture.
set -euo pipefail
cd "$(dirname "$0")/.."
wynik="${1:-about/oko.jpg}"

tmp=$(mktemp -d)
# ZACHOWAJ=1 keeps the layers for a look.
if [ -n "${ZACHOWAJ:-}" ]; then echo "layers in $tmp" >&2; else trap 'rm -rf "$tmp"' EXIT; fi

W=409 H=293
# The eye: corners and lids as Bezier curves, the iris under the upper lid.
gorna="-45 166 5 104 105 106 158 160"
dolna="-45 166 10 214 100 212 158 160"
oko="M -45,166 C 5,104 105,106 158,160 C 100,212 10,214 -45,166 Z"

# A Bezier curve as short line segments (this convert closes stroked paths).
krzywa() {
  awk -v p="$*" 'BEGIN {
    split(p, k, " ")
    for (i = 0; i < 40; i++) {
      for (j = 0; j < 2; j++) {
        t = (i + j) / 40; u = 1 - t
        x[j] = u^3 * k[1] + 3 * u^2 * t * k[3] + 3 * u * t^2 * k[5] + t^3 * k[7]
        y[j] = u^3 * k[2] + 3 * u^2 * t * k[4] + 3 * u * t^2 * k[6] + t^3 * k[8]
      }
      printf "line %.1f,%.1f %.1f,%.1f ", x[0], y[0], x[1], y[1]
    }
  }'
}
ix=60 iy=163 ir=42

# Field: pale grey, a touch lighter at the top.
convert -size ${W}x${H} gradient:'#efefef'-'#dedede' "png32:$tmp/tlo.png"

# Skin around the eye, fading into the field.
convert -size ${W}x${H} xc:none -fill '#d8cbc2' \
  -draw "ellipse 50,160 150,82 0,360" -blur 0x28 "png32:$tmp/skora.png"
# The fold of the upper lid.
convert -size ${W}x${H} xc:none -fill none -stroke '#b9a79c' -strokewidth 6 \
  -draw "stroke-linecap round $(krzywa -40 140 10 84 110 86 165 146)" -blur 0x5 "png32:$tmp/powieka.png"

# The white of the eye, shaded towards the corners.
convert -size ${W}x${H} xc:black -fill white -draw "path '$oko'" -alpha copy "png32:$tmp/maska.png"
convert -size ${W}x${H} radial-gradient:'#ffffff'-'#e3ddd8' \
  -distort SRT "0,0 1.0 0 $ix,$iy" "png32:$tmp/bialko_g.png"
convert -size ${W}x${H} xc:'#f7f4f1' "$tmp/bialko_g.png" -compose Multiply -composite \
  "$tmp/maska.png" -compose DstIn -composite "png32:$tmp/bialko.png"

# Iris: light blue, darker at the rim, with fine spokes; pupil and a glint.
d=$((2 * ir))
convert -size ${d}x${d} radial-gradient:'#d8f0fb'-'#5a9bc8' "png32:$tmp/teczowka_g.png"
promienie=""
for k in $(seq 0 10 350); do
  read -r x1 y1 x2 y2 < <(awk -v k="$k" -v r="$ir" 'BEGIN {
    a = k * 3.14159265 / 180; printf "%.1f %.1f %.1f %.1f\n",
    r + 15 * cos(a), r + 15 * sin(a), r + (r - 3) * cos(a), r + (r - 3) * sin(a) }')
  promienie+="line $x1,$y1 $x2,$y2 "
done
convert "$tmp/teczowka_g.png" -stroke '#5d9cc8' -strokewidth 1.2 -draw "$promienie" \
  -fill none -stroke '#2c5f86' -strokewidth 3 -draw "circle $ir,$ir $ir,2" \
  -stroke none -fill '#141414' -draw "circle $ir,$ir $ir,$((ir - 15))" \
  -fill '#ffffff' -draw "circle $((ir + 9)),$((ir - 10)) $((ir + 9)),$((ir - 15))" \
  -blur 0x0.6 \
  \( -size ${d}x${d} xc:black -fill white -draw "circle $ir,$ir $ir,1" \) \
  -alpha off -compose CopyOpacity -composite "png32:$tmp/teczowka.png"
convert -size ${W}x${H} xc:none "$tmp/teczowka.png" -geometry +$((ix - ir))+$((iy - ir)) \
  -compose Over -composite \
  "$tmp/maska.png" -compose DstIn -composite "png32:$tmp/teczowka_w_oku.png"

# Shadow of the upper lid on the eye, then the lid edges and the lashes.
convert -size ${W}x${H} xc:none -fill none -stroke '#00000066' -strokewidth 14 \
  -draw "stroke-linecap round $(krzywa $gorna)" -blur 0x6 \
  "$tmp/maska.png" -compose DstIn -composite "png32:$tmp/cien.png"
rzesy=""
for t in $(seq 0.08 0.06 0.92); do
  read -r x1 y1 x2 y2 < <(awk -v t="$t" 'BEGIN {
    u = 1 - t
    x = u^3 * -45 + 3 * u^2 * t * 5 + 3 * u * t^2 * 105 + t^3 * 158
    y = u^3 * 166 + 3 * u^2 * t * 104 + 3 * u * t^2 * 106 + t^3 * 160
    dx = (t - 0.45) * 26; dy = -9 - 9 * (1 - (2 * t - 1)^2)
    printf "%.1f %.1f %.1f %.1f\n", x, y, x + dx, y + dy }')
  rzesy+="line $x1,$y1 $x2,$y2 "
done
convert -size ${W}x${H} xc:none -fill none \
  -stroke '#3b2d28' -strokewidth 4 -draw "stroke-linecap round $(krzywa $gorna)" \
  -stroke '#3b2d28' -strokewidth 1.6 -draw "$rzesy" \
  -stroke '#9b8276' -strokewidth 2 -draw "stroke-linecap round $(krzywa $dolna)" \
  -blur 0x0.7 "png32:$tmp/linie.png"

convert "$tmp/tlo.png" \
  "$tmp/skora.png" -compose Over -composite \
  "$tmp/powieka.png" -compose Over -composite \
  "$tmp/bialko.png" -compose Over -composite \
  "$tmp/teczowka_w_oku.png" -compose Over -composite \
  "$tmp/cien.png" -compose Over -composite \
  "$tmp/linie.png" -compose Over -composite \
  -alpha off -colorspace sRGB -type TrueColor -strip -interlace none -sampling-factor 2x2 -quality 90 \
  "jpeg:$wynik"
echo "wrote $wynik"
