#!/usr/bin/env bash
# Renders every SVG in this folder to the PNG of the same name, at the size the SVG declares.
# The PNGs are committed, so building never needs this; run it after editing an SVG.
# Needs rsvg-convert (Debian: librsvg2-bin) and the Inter font (Debian: fonts-inter).
set -euo pipefail

cd "$(dirname "$0")"

command -v rsvg-convert >/dev/null || { echo "rsvg-convert not found (Debian package librsvg2-bin)" >&2; exit 1; }
fc-list -q "Inter" || { echo "the Inter font is not installed (Debian package fonts-inter)" >&2; exit 1; }

for svg in *.svg; do
    rsvg-convert --format png --output "${svg%.svg}.png" "$svg"
    echo "${svg%.svg}.png"
done
