#!/bin/sh
# Re-render every picture in this folder from the SVG sources in svg/.
# Needs (Debian): librsvg2-bin (rsvg-convert), python3-pil, fonts-inter.
#   apt-get install librsvg2-bin python3-pil fonts-inter
# The rendered files are committed, so building the program needs none of this.
# Pass --preview DIR to also get enlarged PNGs for looking at the result.
set -eu
here=$(cd "$(dirname "$0")" && pwd)

missing=""
command -v rsvg-convert >/dev/null 2>&1 || missing="$missing librsvg2-bin"
fc-list 2>/dev/null | grep -q "InterDisplay-Bold\." || missing="$missing fonts-inter"

# Prefer Debian's python3, where python3-pil lives, over any other python3 on PATH.
py=""
for candidate in /usr/bin/python3 python3; do
    if "$candidate" -c "import PIL" >/dev/null 2>&1; then py=$candidate; break; fi
done
[ -n "$py" ] || missing="$missing python3-pil"

if [ -n "$missing" ]; then
    echo "render.sh: missing:$missing  (apt-get install$missing)" >&2
    exit 1
fi

exec "$py" "$here/render.py" "$@"
