#!/usr/bin/env bash
# Vendors the kit's icon drawings into assets/, once, from permissively licensed npm packages:
#   @tabler/icons               MIT   most icons (outline and filled sets)
#   @lobehub/icons-static-svg   MIT   the AI provider marks (OpenAI, Groq, Mistral, Claude, OpenRouter)
#   flag-icons                  MIT   the Brazilian flag (assets/images/brazil_flag.svg)
# scripts/icon-sources.txt says which drawing each kit file takes. The result is committed; nothing
# downloads at build or CI time. Needs npm and python3.
#
# Every drawing is normalised to a 24 x 24 box (the lobehub marks are sized in em, which QtSvg does not
# resolve). The 16 px variants under assets/icons16/ are the same outline drawn with a heavier stroke:
# at 16 px and below the standard 2-unit stroke of a 24-unit drawing falls under 1.4 device pixels and
# blurs, so the small drawing uses 2.5 units.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
table="$repo/scripts/icon-sources.txt"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

tabler_version=3.57.0
lobehub_version=1.107.0
flags_version=7.6.0

cd "$work"
npm pack --silent "@tabler/icons@$tabler_version" "@lobehub/icons-static-svg@$lobehub_version" \
  "flag-icons@$flags_version" >/dev/null
for pkg in tabler lobehub flag; do
  mkdir "$pkg"
  tar xzf "$(ls ./*"$pkg"*.tgz | head -n 1)" -C "$pkg"
done

rm -rf "$repo/assets/icons" "$repo/assets/icons16"
mkdir -p "$repo/assets/icons" "$repo/assets/icons16" "$repo/assets/images" "$repo/assets/licenses"

python3 - "$table" "$work" "$repo/assets" <<'PY'
import re
import sys
from pathlib import Path

table, work, assets = Path(sys.argv[1]), Path(sys.argv[2]), Path(sys.argv[3])
roots = {
    "tabler": work / "tabler/package/icons/outline",
    "tabler-filled": work / "tabler/package/icons/filled",
    "lobehub": work / "lobehub/package/icons",
}

def normalise(svg: str) -> str:
    svg = re.sub(r"<title>.*?</title>", "", svg, flags=re.S)
    head_end = svg.index(">", svg.index("<svg"))
    head, rest = svg[:head_end], svg[head_end:]
    head = re.sub(r'\s(width|height)="[^"]*"', "", head)
    head = re.sub(r'\s(class|style)="[^"]*"', "", head)
    head = re.sub(r"\s+", " ", head).replace("<svg", '<svg width="24" height="24"', 1)
    return head + rest

count = 0
for line in table.read_text().splitlines():
    if not line.strip() or line.startswith("#"):
        continue
    fields = line.split()
    name, source = fields[0], fields[1]
    small = len(fields) > 2 and fields[2] == "16"
    kind, _, drawing = source.partition(":")
    svg = normalise((roots[kind] / f"{drawing}.svg").read_text())
    (assets / "icons" / f"{name}.svg").write_text(svg)
    if small:
        if 'stroke-width="2"' not in svg:
            sys.exit(f"{name}: a 16 px variant needs an outline drawing")
        (assets / "icons16" / f"{name}.svg").write_text(svg.replace('stroke-width="2"', 'stroke-width="2.5"', 1))
    count += 1
print(f"{count} icons vendored")
PY

install -m 0644 flag/package/flags/4x3/br.svg "$repo/assets/images/brazil_flag.svg"
install -m 0644 tabler/package/LICENSE "$repo/assets/licenses/tabler-icons-LICENSE.txt"
install -m 0644 flag/package/LICENSE "$repo/assets/licenses/flag-icons-LICENSE.txt"
# The lobehub package ships no licence file of its own; its package.json declares MIT.
grep -q '"license": "MIT"' lobehub/package/package.json
echo "Done. Commit assets/icons, assets/icons16, assets/images and assets/licenses."
