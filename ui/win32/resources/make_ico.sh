#!/bin/sh
# Writes an icon file holding the given PNG pictures as they are:
#   make_ico.sh OUTPUT.ico PICTURE.png...
# Every Windows since Vista reads PNG pictures inside an icon, so nothing is
# decoded or recoded and the window shows the very pixels of ui/icons/.
set -eu
output=$1
shift
le16() { printf "\\$(printf %03o $(($1 & 255)))\\$(printf %03o $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
# A PNG's width and height stand big-endian at bytes 16 and 20.
be32at() { od -An -tu1 -j"$2" -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }
tmp="$output.tmp"
{
    le16 0
    le16 1 # an icon
    le16 $#
    offset=$((6 + 16 * $#))
    for picture in "$@"; do
        width=$(be32at "$picture" 16)
        height=$(be32at "$picture" 20)
        size=$(wc -c <"$picture")
        # 256 is written as 0: the field is one byte.
        printf "\\$(printf %03o $((width & 255)))\\$(printf %03o $((height & 255)))"
        printf '\000\000' # no palette, reserved
        le16 1            # planes
        le16 32           # bits per pixel
        le32 "$size"
        le32 "$offset"
        offset=$((offset + size))
    done
    cat "$@"
} >"$tmp"
mv "$tmp" "$output"
