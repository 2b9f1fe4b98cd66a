#!/usr/bin/env bash
# The demo as a new user meets it without a display: it logs in, loads the
# report of a meter and leaves a screenshot of the screen with its rows.
set -euo pipefail
BUILD_DIR="$(cd "$1" && pwd)"
SOURCE_DIR="$(cd "$(dirname "$0")/../.." && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }

out="$(env -u DISPLAY -u WAYLAND_DISPLAY ORVENT_BUILD_DIR="$BUILD_DIR" "$SOURCE_DIR/scripts/demo" 2>&1)" ||
  fail "scripts/demo ended with an error: $out"
echo "$out"
grep -q 'orvent-arm: вход выполнен' <<<"$out" || fail "no login"
grep -q 'orvent-arm: отчет загружен' <<<"$out" || fail "the report was not loaded"
shot="$BUILD_DIR/demo/screenshot.png"
[ -s "$shot" ] || fail "no screenshot"
# The report's rows: many distinct colours of text on the list, not a blank area.
colours=$(python3 - "$shot" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, width, height, bpp = 8, b'', 0, 0, 0
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b'IHDR':
        width, height, depth, ctype = struct.unpack('>IIBB', body[:10])
        bpp = {2: 3, 6: 4}[ctype]
    elif kind == b'IDAT':
        idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
stride = width * bpp
rows, prev, at = [], bytearray(stride), 0
for _ in range(height):
    f = raw[at]; line = bytearray(raw[at + 1:at + 1 + stride]); at += 1 + stride
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]; c = prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line); prev = line
# The right half, below the top bar: where the report list stands.
dark = 0
for y in range(height // 4, height * 3 // 4):
    for x in range(width // 2, width - 20):
        r, g, b = rows[y][x * bpp:x * bpp + 3]
        if r + g + b < 200:
            dark += 1
print(dark)
PY
)
[ "$colours" -gt 2000 ] || fail "the report area of the screenshot is empty ($colours dark pixels)"
echo "demo: report shown ($colours dark pixels of text in the report area)"
