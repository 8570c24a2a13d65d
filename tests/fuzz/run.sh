#!/usr/bin/env bash
# Builds the fuzz target of every reader with clang (libFuzzer, AddressSanitizer, UndefinedBehavior-
# Sanitizer with float-cast-overflow, no recovery) and runs each in turn, seeded with the whole
# generated data files, its corpus kept between runs. A finding makes the script fail.
#
# Usage: tests/fuzz/run.sh [SECONDS per target, default 60] [TARGET...]
#   TARGET: loader (.3dr objects), s3m (module reader and row follower), module (libopenmpt
#   rendering through the player's renderer), assets (asset reading and palette conversion),
#   options (the command line), font (PSF console fonts, through zlib), datadir (the data-folder
#   lookup from its environment), and the readers of content packs: png and jpeg (pictures), obj
#   (Wavefront objects), manifest (pack.toml) and zip (zipped packs); all of them by default.
# Environment: SEVENTY_FUZZ_DIR, the work folder (default build-fuzz in the source tree), holding
#   the build, seeds/TARGET (refreshed every run), corpus/TARGET (the seeds and what the fuzzer
#   found, kept between runs and merged down to what adds coverage after each), findings/TARGET
#   (crashing inputs) and logs/TARGET.log; SEVENTY_FUZZ_JOBS, build jobs (default 6);
#   SEVENTY_FUZZ_RUNS, a number of runs after which a target stops sooner (default: none).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
all=(loader s3m module assets options font datadir png jpeg obj manifest zip)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all[@]}")
for t in "${targets[@]}"; do
  case " ${all[*]} " in
    *" $t "*) ;;
    *) echo "run.sh: unknown target '$t' (targets: ${all[*]})" >&2; exit 2 ;;
  esac
done
case "$seconds" in
  '' | *[!0-9]* | 0) echo "run.sh: SECONDS must be a whole number above 0, not '$seconds'" >&2; exit 2 ;;
esac
work=${SEVENTY_FUZZ_DIR:-$root/build-fuzz}
jobs=${SEVENTY_FUZZ_JOBS:-6}
runs=${SEVENTY_FUZZ_RUNS:--1}
case "$runs" in
  -1) ;;
  '' | *[!0-9]* | 0) echo "run.sh: SEVENTY_FUZZ_RUNS must be a whole number above 0, not '$runs'" >&2; exit 2 ;;
esac
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The build: the whole show library instrumented for coverage, one executable per target.
if [ ! -f "$work/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$work" -DCMAKE_BUILD_TYPE=Fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="-g -O1" -DSEVENTY_FUZZ=ON -DBUILD_TESTING=OFF -DSEVENTY_BENCH=OFF >/dev/null
fi
build_targets=()
for t in "${targets[@]}"; do build_targets+=("${t}_fuzz"); done
cmake --build "$work" -j "$jobs" --target "${build_targets[@]}"

# The generated data: the main build's when it is complete, or else generated here.
data=$root/build/dati
if [ ! -f "$data/.stamp" ]; then
  cmake --build "$work" -j "$jobs" --target data
  data=$work/dati
fi

# The sample pack's sources seed the pack readers: the main build's, or else made here.
pack=$root/build/sample-pack
if [ ! -f "$pack/.stamp" ]; then
  cmake --build "$work" -j "$jobs" --target sample-pack
  pack=$work/sample-pack
fi

# Seeds of each target: whole generated files, and a few written here.
seeds_of() {
  local t=$1 dir=$work/seeds/$1
  rm -rf "$dir"
  mkdir -p "$dir"
  case "$t" in
    loader) cp "$data"/*.3dr "$dir/"
      python3 - "$dir/box.3dr" <<'PY'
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
      ;;
    s3m | module) cp "$data"/demo.s3m "$dir/" ;;
    assets) cp "$data"/*.raw "$data"/*.pal "$dir/" ;;
    font)
      # Debian's fonts when installed (compressed and not), and a PSF2 font with a Unicode table.
      local f
      for f in Uni2-VGA16 Lat15-VGA16 Lat2-Terminus16; do
        [ -f "/usr/share/consolefonts/$f.psf.gz" ] || continue
        cp "/usr/share/consolefonts/$f.psf.gz" "$dir/"
        gzip -dc "/usr/share/consolefonts/$f.psf.gz" >"$dir/$f.psf"
      done
      python3 - "$dir/table.psfu" <<'PY'
import struct, sys
glyphs = bytes((g * 7 + r) & 255 for g in range(256) for r in range(16))
table = b''.join(chr(0x2500 + g).encode() + (b'\xfe' + 'e\u0301'.encode() if g == 1 else b'') + b'\xff' for g in range(256))
head = struct.pack('<8I', 0x864AB572, 0, 32, 1, 256, 16, 16, 8)
open(sys.argv[1], 'wb').write(head + glyphs + table)
PY
      ;;
    datadir)
      local i=0 line
      while IFS= read -r line; do
        i=$((i + 1))
        printf '%s' "$line" | tr '|' '\000' >"$dir/env$i"
      done <<'LINES'
|/usr/local/share:/usr/share|/root|/usr/bin
/home/u/.local/share|relative::/opt/share/:/usr/share|/home/u|/usr/games
relative|:::|relative|relative
/x/../y/./z|/a//b:/a/b/:/a/b|/|/
LINES
      ;;
    png) cp "$pack"/pictures/*.png "$dir/"
      # Small indexed pictures too, as seventy-pack extract writes them (quick to mutate).
      cmake --build "$work" -j "$jobs" --target seventy-pack >/dev/null
      rm -rf "$work/extracted"
      "$work/seventy-pack" extract "$data" "$work/extracted" >/dev/null
      for f in ritual zampa bolla tunna-palette; do cp "$work/extracted/pictures/$f.png" "$dir/"; done ;;
    jpeg) cp "$pack"/pictures/*.jpg "$dir/" ;;
    obj) cp "$pack"/objects/*.obj "$dir/"
      printf 'v 0 0 0\nv 10 0 0\nv 10 4 0\nv 0 4 0\nvt 0 0\nvn 0 0 1\no a\nf 1/1/1 2/1/1 3/1/1 4/1/1\ng b\nf -1 -2 -3\n' >"$dir/quad.obj" ;;
    manifest) cp "$pack"/pack.toml "$dir/"
      printf '[pack]\nname = "x"\n[files]\n"rimb.3dr" = { source = "a.obj", up = "z", units = 1.0, views = [{ eye = [0, 0, 9], target = [0, 0, 0], roll = 0.0 }] }\n"lick.raw" = { source = "../b.png", exact = true }\n' >"$dir/views.toml" ;;
    zip) python3 - "$pack" "$dir/sample.zip" <<'PY'
import os, sys, zipfile
root, out = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:
    for folder, _, files in os.walk(root):
        for f in files:
            if f != '.stamp':
                path = os.path.join(folder, f)
                z.write(path, os.path.relpath(path, root), zipfile.ZIP_STORED if f.endswith('.png') else zipfile.ZIP_DEFLATED)
PY
      ;;
    options)
      local i=0 line
      while IFS= read -r line; do
        i=$((i + 1))
        printf '%s' "$line" | tr '|' '\000' >"$dir/line$i"
      done <<'LINES'
--headless|--stop-after=3|-m
--headless|--snapshot=1.5,12,30|--snapshot-prefix=shots/s|--record-audio=show.wav
--press=P@5,F12@5.5,Escape@9|--av-offset=-20.5|-s
--record=show.mp4|--record-size=1440x1080|--start=3
--scale=2|--fps=0|--aspect=square|--filter=linear|--gentle|--fullscreen|--frame-rates
--music=scripted|--data=/tmp|--screenshot-dir=.|-x|-m
--filter=nearest|--aspect=4:3|--music=module|--fps=1000|--scale=16|--start=255
--help
--version
LINES
      ;;
  esac
}
largest_in() {
  local size=0 f s
  for f in "$1"/*; do
    [ -f "$f" ] || continue
    s=$(stat -c %s "$f")
    [ "$s" -gt "$size" ] && size=$s
  done
  echo "$size"
}

export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
failed=()
for t in "${targets[@]}"; do
  seeds_of "$t"
  mkdir -p "$work/corpus/$t" "$work/findings/$t" "$work/logs"
  # The whole seeds belong to the corpus under their own names (a newer data file replaces its
  # older version); what the fuzzer adds is named by its hash.
  cp "$work/seeds/$t"/* "$work/corpus/$t/"
  # Longer inputs than -max_len would be cut when the corpus is read: room for the largest seed.
  max_len=$(largest_in "$work/seeds/$t")
  [ "$max_len" -lt 4096 ] && max_len=4096
  dict=()
  [ -f "$here/$t.dict" ] && dict=(-dict="$here/$t.dict")
  log=$work/logs/$t.log
  echo "fuzz $t: $seconds s, seeds $(ls "$work/seeds/$t" | wc -l), corpus $(ls "$work/corpus/$t" | wc -l), max_len $max_len"
  if (cd "$work" && "./tests/fuzz/${t}_fuzz" -max_total_time="$seconds" -runs="$runs" -max_len="$max_len" -timeout=30 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/findings/$t/" "${dict[@]}" \
      "$work/corpus/$t") >"$log" 2>&1; then
    grep -E '^#[0-9]+.*(DONE|pulse)' "$log" | tail -1 || true
    grep -E 'stat::number_of_executed_units|stat::peak_rss_mb' "$log" || true
    # The corpus keeps only what adds coverage, so it does not grow with every run.
    rm -rf "$work/corpus/$t.merged"
    mkdir "$work/corpus/$t.merged"
    if (cd "$work" && "./tests/fuzz/${t}_fuzz" -merge=1 -max_len="$max_len" -timeout=30 -rss_limit_mb=2048 \
        "$work/corpus/$t.merged" "$work/corpus/$t") >"$work/logs/$t.merge.log" 2>&1; then
      rm -rf "$work/corpus/$t"
      mv "$work/corpus/$t.merged" "$work/corpus/$t"
      cp "$work/seeds/$t"/* "$work/corpus/$t/"
    fi
    echo "fuzz $t: corpus $(ls "$work/corpus/$t" | wc -l) inputs"
  else
    echo "fuzz $t: FINDING (log $log):" >&2
    grep -E 'runtime error|ERROR: |SUMMARY: ' "$log" | head -5 >&2 || true
    grep -vE '^#[0-9]+' "$log" | tail -40 >&2
    echo "reproduce: $work/tests/fuzz/${t}_fuzz FILE, with FILE from $work/findings/$t/" >&2
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no findings in ${targets[*]}"
