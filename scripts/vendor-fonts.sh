#!/usr/bin/env bash
# Vendors the kit's three font families into assets/fonts, once, from freely licensed packages:
#   Noto Sans      Debian fonts-noto-core (400, 700) and fonts-noto-extra (500, 600)
#   Manrope        Debian fonts-manrope
#   IBM Plex Sans  npm package @ibm/plex-sans (WOFF, unpacked losslessly into TrueType)
# The result is committed; nothing downloads at build or CI time. Only weights 400, 500, 600 and 700
# are kept. Needs root for apt-get (or the packages' .deb files already in the working folder) plus
# npm and Debian's python3-fonttools.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
out="$repo/assets/fonts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! /usr/bin/python3 -c 'import fontTools' 2>/dev/null; then
  apt-get install -y python3-fonttools
fi

cd "$work"
apt-get download fonts-noto-core fonts-noto-extra fonts-manrope
for deb in *.deb; do dpkg-deb -x "$deb" root; done
npm pack --silent @ibm/plex-sans@2.0.0 >/dev/null
mkdir plex && tar xzf ibm-plex-sans-*.tgz -C plex

mkdir -p "$out"
noto="root/usr/share/fonts/truetype/noto"
manrope="root/usr/share/fonts/truetype/manrope"
for weight in Regular Medium SemiBold Bold; do
  install -m 0644 "$noto/NotoSans-$weight.ttf" "$out/NotoSans-$weight.ttf"
  install -m 0644 "$manrope/Manrope-$weight.ttf" "$out/Manrope-$weight.ttf"
  # WOFF 1.0 is the sfnt tables zlib-compressed one by one; writing them back without the flavour
  # restores the TrueType file table for table, so nothing of the design is touched.
  /usr/bin/python3 - "plex/package/fonts/complete/woff/IBMPlexSans-$weight.woff" \
    "$out/IBMPlexSans-$weight.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1], recalcBBoxes=False, recalcTimestamp=False)
font.flavor = None
font.save(sys.argv[2], reorderTables=False)
PY
  chmod 0644 "$out/IBMPlexSans-$weight.ttf"
done

# Licence texts under the names the kit registers. Debian's copyright files carry the OFL text as
# an indented stanza ("." for an empty line); unindent it below the fonts' own copyright lines.
ofl_from_copyright() {
  # The first "License: OFL-1.1" field that carries the text (indented continuation lines).
  awk '
    body && /^ / { l = $0; sub(/^ /, "", l); if (l == ".") l = ""; print l; printed = 1; next }
    body && printed { exit }
    { body = ($0 == "License: OFL-1.1") }
  ' "$1"
}
{
  echo "Copyright 2012-2020 Google Inc. and Google LLC. All Rights Reserved."
  echo
  echo "This Font Software is licensed under the SIL Open Font License, Version 1.1."
  echo
  # Debian's copy of the text starts at the preamble; restore the licence's own heading.
  echo "-----------------------------------------------------------"
  echo "SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007"
  echo "-----------------------------------------------------------"
  echo
  ofl_from_copyright root/usr/share/doc/fonts-noto-core/copyright
} >"$out/OFL.txt"
{
  echo "Copyright 2018-2020 Mikhail Sharanda and The Manrope Project Authors"
  echo
  echo "This Font Software is licensed under the SIL Open Font License, Version 1.1."
  echo
  ofl_from_copyright root/usr/share/doc/fonts-manrope/copyright
} >"$out/OFL-Manrope.txt"
install -m 0644 plex/package/LICENSE.txt "$out/OFL-IBMPlexSans.txt"

ls -l "$out"
