#!/usr/bin/env bash
# Builds the evaluation set of the compare options from real photos: the wallpapers of a few
# Debian packages (downloaded and unpacked, not installed), each original with edited copies
# made by ImageMagick and exiftool, and unrelated pictures as distractors. The set goes to a
# cache folder (not into the repository) with manifest.tsv: file, kind of copy, original.
#
#   bench/make_match_set.sh [FOLDER]   (default: $LOOKWISE_MATCH_SET or ~/.cache/lookwise/match-set)
set -euo pipefail

set_dir=${1:-${LOOKWISE_MATCH_SET:-${XDG_CACHE_HOME:-$HOME/.cache}/lookwise/match-set}}
packages=(ukui-wallpapers mate-backgrounds plasma-workspace-wallpapers lomiri-wallpapers lomiri-wallpapers-20.04)
longest=2400 # longest side of the originals, as a phone photo shrunk for sharing

for tool in convert identify exiftool apt-get dpkg; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
have_cjxl=0
command -v cjxl >/dev/null && have_cjxl=1

mkdir -p "$set_dir/debs" "$set_dir/unpacked"
(
    cd "$set_dir/debs"
    for p in "${packages[@]}"; do
        ls "${p}"_*.deb >/dev/null 2>&1 || apt-get download "$p" >/dev/null 2>&1
    done
    for d in *.deb; do
        [ -e "$set_dir/unpacked/.${d}" ] && continue
        dpkg -x "$d" "$set_dir/unpacked" && touch "$set_dir/unpacked/.${d}"
    done
)
src=$set_dir/unpacked/usr/share
# The largest picture of a Plasma wallpaper folder.
plasma() { ls -S "$src/wallpapers/$1/contents/images/"* | head -n 1; }

originals=(
    "$(plasma Autumn)" "$(plasma BytheWater)" "$(plasma ColdRipple)" "$(plasma ColorfulCups)"
    "$(plasma DarkestHour)" "$(plasma EveningGlow)" "$(plasma FallenLeaf)" "$(plasma Grey)"
    "$(plasma Kite)" "$(plasma MilkyWay)" "$(plasma OneStandsOut)"
    "$src/backgrounds/mate/nature/YellowFlower.jpg"
    "$(plasma Volna)" "$(plasma summer_1am)"
    "$src/backgrounds/mate/nature/Aqua.jpg" "$src/backgrounds/mate/nature/Blinds.jpg"
    "$src/backgrounds/mate/nature/Dune.jpg" "$src/backgrounds/mate/nature/FreshFlower.jpg"
    "$src/backgrounds/mate/nature/Garden.jpg" "$src/backgrounds/mate/nature/GreenMeadow.jpg"
    "$src/backgrounds/mate/nature/LadyBird.jpg" "$src/backgrounds/mate/nature/RainDrops.jpg"
    "$src/backgrounds/mate/nature/Storm.jpg" "$src/backgrounds/mate/nature/TwoWings.jpg"
    "$src/backgrounds/mate/nature/Wood.jpg"
)
# Unrelated pictures: two more photos and artwork, none a copy of another. Plasma's Path is
# left out: at the compare size it looks like OneStandsOut even to the plain comparison.
distractors=(
    "$src/backgrounds/Infinite-Sea_by_Aury88.jpg"
    "$src/backgrounds/Kleiber_by_Lukas_Baubkus.jpg"
    "$(plasma Altai)" "$(plasma Canopee)" "$(plasma Cascade)" "$(plasma Cluster)"
    "$(plasma Elarun)" "$(plasma Flow)" "$(plasma FlyingKonqui)" "$(plasma Honeywave)"
    "$(plasma IceCold)" "$(plasma Kay)" "$(plasma Kokkini)" "$(plasma Opal)"
    "$(plasma PastelHills)" "$(plasma Patak)" "$(plasma SafeLanding)" "$(plasma Shell)"
    "$src/backgrounds/Fossa_by_Jasper_Roks.jpg" "$src/backgrounds/calla.png"
    "$src/backgrounds/fluent-color.png" "$src/backgrounds/string.jpg"
    "$src/backgrounds/2004default.jpg" "$src/backgrounds/firstgeneration.jpg"
    "$src/backgrounds/the-mouse.jpg" "$src/backgrounds/rhythm.jpg" "$src/backgrounds/goldfish.png"
    "$src/backgrounds/city.png" "$src/backgrounds/desert.png"
    "$src/backgrounds/focal-ubuntukylin.png" "$src/backgrounds/warty-final-ubuntu.png"
    "$src/backgrounds/Painting-Colors_by__herobrine7gamer.jpg"
    "$src/backgrounds/mate/abstract/Gulp.png" "$src/backgrounds/mate/abstract/Flow.png"
    "$src/backgrounds/mate/abstract/Waves.png" "$src/backgrounds/mate/abstract/Silk.png"
    "$src/backgrounds/mate/abstract/Elephants.jpg"
    "$src/backgrounds/mate/desktop/Float-into-MATE.png"
    "$src/backgrounds/mate/desktop/Ubuntu-Mate-Cold-no-logo.png"
)

# Pictures already made are kept, so a changed list only makes what is new.
mkdir -p "$set_dir/pictures/originals" "$set_dir/pictures/distractors"
manifest=$set_dir/manifest.tsv
: >"$manifest"

i=0
for f in "${distractors[@]}"; do
    i=$((i + 1))
    out=$set_dir/pictures/distractors/d$(printf %02d $i).jpg
    [ -e "$out" ] || convert "$f[0]" -resize "${longest}x${longest}>" -strip -quality 90 "$out"
    printf '%s\tdistractor\t-\n' "${out#$set_dir/}" >>"$manifest"
done

# copy KIND EXTENSION ARGUMENTS...: one edited copy of the current original.
copy() {
    local kind=$1 ext=$2
    shift 2
    local out=$set_dir/pictures/$kind/$id.$ext
    mkdir -p "$set_dir/pictures/$kind"
    [ -e "$out" ] || convert "$orig" "$@" "$out"
    printf '%s\t%s\t%s\n' "${out#$set_dir/}" "$kind" "$id" >>"$manifest"
}

n=0
for f in "${originals[@]}"; do
    n=$((n + 1))
    id=o$(printf %02d $n)
    orig=$set_dir/pictures/originals/$id.jpg
    [ -e "$orig" ] || convert "$f[0]" -resize "${longest}x${longest}>" -strip -quality 92 "$orig"
    printf '%s\toriginal\t%s\n' "${orig#$set_dir/}" "$id" >>"$manifest"
    read -r w h < <(identify -format '%w %h\n' "$orig")
    RANDOM=$n # the same crops on every run

    # Copies the plain comparison finds.
    copy quality jpg -quality 55
    copy size jpg -resize 50% -quality 90
    copy png png
    copy webp webp -quality 80
    copy heic heic -quality 60
    copy avif avif -quality 60
    copy brightness jpg -modulate 115 -quality 90
    copy watermark jpg -fill '#FFFFFFA0' -draw "rectangle $((w * 6 / 10)),$((h * 8 / 10)) $((w * 95 / 100)),$((h * 92 / 100))" -quality 90
    copy crop5 jpg -gravity center -crop 95%x95%+0+0 +repage -quality 90
    # Mirrored and rotated copies.
    copy mirror jpg -flop -quality 90
    copy flip jpg -flip -quality 90
    copy rotate90 jpg -rotate 90 -quality 90
    copy rotate180 jpg -rotate 180 -quality 90
    copy rotate270 jpg -rotate 270 -quality 90
    # Pixels turned as a camera held sideways stores them, with the tag that shows them upright.
    if [ $((n % 2)) -eq 0 ]; then turn=-90 tag=6; else turn=90 tag=8; fi
    if [ ! -e "$set_dir/pictures/exif-rotated/$id.jpg" ]; then
        copy exif-rotated jpg -rotate $turn -quality 90
        exiftool -q -overwrite_original -n -Orientation=$tag "$set_dir/pictures/exif-rotated/$id.jpg"
    else
        copy exif-rotated jpg
    fi
    # Grey copies.
    copy grey jpg -colorspace Gray -quality 90
    copy sepia jpg -sepia-tone 80% -quality 90
    # Crops: a share of each side kept at a random place, and each side cut on its own.
    for keep in 90 80 75; do
        cw=$((w * keep / 100)) ch=$((h * keep / 100))
        x=$((RANDOM % (w - cw + 1))) y=$((RANDOM % (h - ch + 1)))
        copy crop$((100 - keep)) jpg -crop "${cw}x${ch}+${x}+${y}" +repage -quality 90
    done
    l=$((w * (RANDOM % 26) / 100)) r=$((w * (RANDOM % 26) / 100))
    t=$((h * (RANDOM % 26) / 100)) b=$((h * (RANDOM % 26) / 100))
    copy crop-sides jpg -crop "$((w - l - r))x$((h - t - b))+${l}+${t}" +repage -quality 90
    if [ $have_cjxl -eq 1 ]; then
        mkdir -p "$set_dir/pictures/jxl"
        [ -e "$set_dir/pictures/jxl/$id.jxl" ] ||
            cjxl -q 80 "$set_dir/pictures/png/$id.png" "$set_dir/pictures/jxl/$id.jxl" >/dev/null 2>&1
        printf '%s\t%s\t%s\n' "pictures/jxl/$id.jxl" jxl "$id" >>"$manifest"
    fi
done
echo "$(wc -l <"$manifest") pictures in $set_dir" >&2
