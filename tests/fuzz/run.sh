#!/bin/sh
# Builds the .3dr loader's fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it.
# Usage: tests/fuzz/run.sh [seconds, default 60] [work folder, default /tmp/seventy-fuzz]
set -eu
seconds=${1:-60}
work=${2:-/tmp/seventy-fuzz}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$work/corpus"
clang++ -std=c++20 -g -O1 -fwrapv -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$root/src" -o "$work/loader_fuzz" "$here/loader_fuzz.cpp" \
    "$root/src/engine3d/loader.cpp" "$root/src/engine3d/transform.cpp" \
    "$root/src/engine3d/renderer.cpp" "$root/src/engine3d/fillers.cpp" "$root/src/driver/tables.cpp"
# Seeds: the generated objects when a build folder has them, and a small hand-made file.
for f in "$root"/build-*/dati/*.3dr; do
    [ -f "$f" ] && cp "$f" "$work/corpus/" 2>/dev/null || true
done
python3 - "$work/corpus/seed-box.3dr" <<'PY'
import struct, sys
def chunk(i, d): return struct.pack('<II', i, len(d)) + d
pos = [(x, y, z) for z in (0, 2) for y in (0, 4) for x in (0, 10)]
faces = [(0, 2, 3), (0, 3, 1), (4, 5, 7), (4, 7, 6), (0, 1, 5), (0, 5, 4), (2, 6, 7), (2, 7, 3)]
out = chunk(1, bytes([0, 0, 0, 0, 0, 1, 1, 0]))
out += chunk(17, struct.pack('<I', len(pos)) + b''.join(struct.pack('<3f', *p) for p in pos))
out += chunk(19, struct.pack('<I', len(faces)) + b''.join(struct.pack('<3I', *f) for f in faces))
out += chunk(20, b''.join(struct.pack('<3f', 0.577, 0.577, 0.577) for _ in pos))
out += chunk(32, struct.pack('<8f', 5, -30, 1, 5, 2, 1, 0, 0))
open(sys.argv[1], 'wb').write(out)
PY
cd "$work"
exec ./loader_fuzz -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 corpus
