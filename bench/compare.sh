#!/usr/bin/env bash
# Times orvitools-cli against the standard tools on the same generated inputs, side by side in
# one run, and prints one line per pair (both commands, both medians, the ratio ours/theirs, the
# goal, PASS or MISS) and then each of our commands' peak memory against 4 x (input + output).
#
# Usage: bench/compare.sh
# Environment (all optional):
#   BENCH_SCALE       multiplies every input size (default 1; 0.05 gives a quick run)
#   BENCH_BIG_BYTES   size of the random file for file-md5     (default 1 GiB x scale)
#   BENCH_TEXT_BYTES  size of the mixed ASCII/Chinese text     (default 50 MiB x scale)
#   BENCH_HEX_BYTES   size of the hex lines                    (default 50 MiB x scale)
#   BENCH_FILE_BYTES  size of the random file for c-header     (default 100 MiB x scale)
#   BENCH_JSON_BYTES  size of the JSON array of records        (default 50 MiB x scale)
#   BENCH_RUNS        timed runs of each command (default 3); BENCH_WARMUP (default 1)
#   BENCH_SLOW        seconds: a pair whose command of ours takes longer than this once is
#                     timed with one run and no warm-up (default 60)
#   BENCH_ONLY        pair names to run, separated by spaces (default: every pair)
#   BENCH_ENCODINGS   encodings (ICU names) whose ascii-hex is timed besides code page 936 on
#                     TEXT (default UTF-8; for example "UTF-8 UTF-16LE GB18030 Big5 Shift_JIS
#                     EUC-KR ISO-8859-1 windows-1252")
#   BENCH_DIR         scratch folder; when given it is kept and its inputs are reused, otherwise a
#                     fresh folder under ${TMPDIR:-/tmp} is removed at the end
#   BENCH_BUILD_DIR   the Release build folder (default: build-bench in the source tree)
#   BENCH_CLI         an orvitools-cli to time instead of building one
# Not part of ./test.sh: it takes minutes.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# rev must read the Chinese text as characters; the other tools are byte-wise either way.
export LC_ALL=C.UTF-8

"$root/scripts/install-deps.sh" hyperfine time xxd perl jq

# --- build --------------------------------------------------------------------------------------
if [[ -n "${BENCH_CLI:-}" ]]; then
  cli=$(realpath "$BENCH_CLI")
else
  build=${BENCH_BUILD_DIR:-$root/build-bench}
  echo "Building orvitools-cli (Release) in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVITOOLS_BUILD_GUI=OFF >/dev/null
  cmake --build "$build" --target orvitools-cli -j "$(nproc)" >/dev/null
  cli=$build/cli/orvitools-cli
fi

# --- inputs -------------------------------------------------------------------------------------
scale=${BENCH_SCALE:-1}
scaled() { awk -v b="$1" -v s="$scale" 'BEGIN { n = int(b * s); if (n < 1) n = 1; printf "%d", n }'; }
big_bytes=${BENCH_BIG_BYTES:-$(scaled $((1 << 30)))}
text_bytes=${BENCH_TEXT_BYTES:-$(scaled $((50 << 20)))}
hex_bytes=${BENCH_HEX_BYTES:-$(scaled $((50 << 20)))}
file_bytes=${BENCH_FILE_BYTES:-$(scaled $((100 << 20)))}
json_bytes=${BENCH_JSON_BYTES:-$(scaled $((50 << 20)))}
runs=${BENCH_RUNS:-3}
warmup=${BENCH_WARMUP:-1}
slow=${BENCH_SLOW:-60}

if [[ -n "${BENCH_DIR:-}" ]]; then
  scratch=$BENCH_DIR
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvitools-bench.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi
mkdir -p "$scratch/out"

# Inputs are named by their size so that a kept scratch folder reuses them.
big=$scratch/big-$big_bytes.bin
text=$scratch/text-$text_bytes.txt
hex=$scratch/hex-$hex_bytes.txt
hexutf8=$scratch/hexutf8-$hex_bytes.txt
file=$scratch/file-$file_bytes.bin
json=$scratch/json-$json_bytes.json

make_input() {  # PATH COMMAND...
  local path=$1
  shift
  [[ -s "$path" ]] && return 0
  echo "Generating $(basename "$path")"
  "$@" >"$path.part"
  mv "$path.part" "$path"
}
make_input "$big" head -c "$big_bytes" /dev/urandom
make_input "$file" head -c "$file_bytes" /dev/urandom
make_input "$text" perl "$root/bench/gen-input.pl" text "$text_bytes" 1
make_input "$hex" perl "$root/bench/gen-input.pl" hex "$hex_bytes" 2
make_input "$hexutf8" perl "$root/bench/gen-input.pl" hexutf8 "$hex_bytes" 2
make_input "$json" perl "$root/bench/gen-input.pl" json "$json_bytes" 3

# --- pairs --------------------------------------------------------------------------------------
q() { printf '%q' "$1"; }
mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
size_of() { stat -c %s "$1"; }

time_results=()
sep=$'\x1f'  # between the fields of one result: the commands hold | and blanks
memory_results=()
notes=()

# run_pair NAME GOAL OURS THEIRS SHOWN_OURS SHOWN_THEIRS INPUT_FILE SIDE_OUTPUT SAME [THEIRS_OUT]
#   OURS and THEIRS are shell commands without their standard output; ours is timed with its
#   output to /dev/null, theirs with it to THEIRS_OUT (default /dev/null). INPUT_FILE is what our
#   command reads (for the memory goal); SIDE_OUTPUT is a file our command writes besides
#   standard output (or ""). SAME=1: both commands must print the same bytes, checked once.
run_pair() {
  local name=$1 goal=$2 ours=$3 theirs=$4 shown_ours=$5 shown_theirs=$6 input=$7 side=$8 same=$9
  local theirs_out=${10:-/dev/null}
  if [[ -n "${BENCH_ONLY:-}" && " $BENCH_ONLY " != *" $name "* ]]; then
    return 0
  fi
  echo "Timing $name"
  local out=$scratch/out/$name.ours mem=$scratch/out/$name.time

  # One run of ours under GNU time: the peak resident size, its wall time, and its output.
  if ! eval "/usr/bin/time -f '%M %e' -o $(q "$mem") $ours >$(q "$out")"; then
    echo "  $name: our command failed:" >&2
    tail -n 5 "$mem" >&2
    exit 1
  fi
  local peak_kib seconds
  read -r peak_kib seconds <"$mem"
  local in_bytes out_bytes
  in_bytes=$(size_of "$input")
  out_bytes=$(size_of "$out")
  if [[ -n "$side" ]]; then
    out_bytes=$((out_bytes + $(size_of "$side")))
  fi
  memory_results+=("$name $peak_kib $in_bytes $out_bytes")

  if [[ "$same" == 1 ]]; then
    if ! eval "$theirs" | cmp -s - "$out"; then
      notes+=("$name: our output differs from the standard tool's")
    fi
  fi
  rm -f "$out"

  local pair_runs=$runs pair_warmup=$warmup
  if awk -v s="$seconds" -v l="$slow" 'BEGIN { exit !(s > l) }'; then
    pair_runs=1
    pair_warmup=0
    notes+=("$name: timed once, without warm-up (ours took ${seconds} s)")
  fi
  local json=$scratch/out/$name.json
  if ! hyperfine --shell=bash --style basic --warmup "$pair_warmup" --runs "$pair_runs" \
      --export-json "$json" "$ours >/dev/null" "$theirs >$(q "$theirs_out")" >"$scratch/out/$name.log" 2>&1; then
    echo "  $name: hyperfine failed:" >&2
    tail -n 20 "$scratch/out/$name.log" >&2
    exit 1
  fi
  local medians
  # The medians of wall time, and the mean CPU times (user + system), which a busy machine
  # disturbs less.
  medians=$(perl -MJSON::PP -0777 -ne 'my $r = decode_json($_)->{results};
    printf "%s %s %s %s", $r->[0]{median}, $r->[1]{median}, $r->[0]{user} + $r->[0]{system}, $r->[1]{user} + $r->[1]{system}' "$json")
  time_results+=("$name$sep$goal$sep$shown_ours$sep$shown_theirs$sep$medians")
}

c=$(q "$cli")
run_pair file-md5 1.0 "$c file-md5 $(q "$big")" "md5sum $(q "$big")" \
  "orvitools-cli file-md5 BIG" "md5sum BIG" "$big" "" 0
run_pair ascii-hex 1.0 "$c ascii-hex <$(q "$text")" "xxd -p $(q "$text")" \
  "orvitools-cli ascii-hex < TEXT" "xxd -p TEXT" "$text" "" 0
run_pair hex-to-char 1.0 "$c hex-to-char <$(q "$hex")" "xxd -r -p $(q "$hex")" \
  "orvitools-cli hex-to-char < HEX" "xxd -r -p HEX" "$hex" "" 0
# The same two in other encodings: TEXT's bytes in each of BENCH_ENCODINGS, and hex lines of
# UTF-8 text back to text.
for encoding in ${BENCH_ENCODINGS:-UTF-8}; do
  run_pair "ascii-hex-$encoding" 1.0 "$c ascii-hex --encoding $(q "$encoding") <$(q "$text")" "xxd -p $(q "$text")" \
    "orvitools-cli ascii-hex --encoding $encoding < TEXT" "xxd -p TEXT" "$text" "" 0
done
run_pair hex-to-char-UTF-8 1.0 "$c hex-to-char --encoding UTF-8 <$(q "$hexutf8")" "xxd -r -p $(q "$hexutf8")" \
  "orvitools-cli hex-to-char --encoding UTF-8 < HEXUTF8" "xxd -r -p HEXUTF8" "$hexutf8" "" 0
run_pair reverse 0.1 "$c reverse <$(q "$text")" "rev $(q "$text")" \
  "orvitools-cli reverse < TEXT" "rev TEXT" "$text" "" 0
run_pair upper 1.5 "$c upper <$(q "$text")" "tr a-z A-Z <$(q "$text")" \
  "orvitools-cli upper < TEXT" "tr a-z A-Z < TEXT" "$text" "" 1
run_pair remove-blanks 1.5 "$c remove-blanks <$(q "$text")" "tr -d ' \\t' <$(q "$text")" \
  "orvitools-cli remove-blanks < TEXT" "tr -d ' \\t' < TEXT" "$text" "" 1
run_pair excel-split 0.5 "$c excel-split <$(q "$text")" "perl -pe 's/([0-9.]+)([^0-9.]+)/\$1|\$2/g' $(q "$text")" \
  "orvitools-cli excel-split < TEXT" "perl -pe 's/([0-9.]+)([^0-9.]+)/\$1|\$2/g' TEXT" "$text" "" 1
# A recipe of three streaming steps against the same three as a pipeline of three processes
# (which run side by side, so the pipeline takes about its slowest stage), and against that slowest
# stage alone (swap-case, which maps the units beyond ASCII too): the chain is one pass over the
# text, so it should cost no more than one stage.
chain="-e upper -e remove-blanks -e swap-case"
run_pair chain3-vs-pipeline 1.2 "$c $chain <$(q "$text")" \
  "$c upper <$(q "$text") | $c remove-blanks | $c swap-case" \
  "orvitools-cli $chain < TEXT" "orvitools-cli upper < TEXT | ... remove-blanks | ... swap-case" "$text" "" 1
run_pair chain3-vs-slowest-stage 1.2 "$c $chain <$(q "$text")" "$c swap-case <$(q "$text")" \
  "orvitools-cli $chain < TEXT" "orvitools-cli swap-case < TEXT" "$text" "" 0
# The orders of lines against the standard tools that give the same bytes (sort -V orders
# otherwise: natural order collates), and JSON against jq (which writes numbers and strings anew).
run_pair sort-lines 1.0 "$c sort-lines <$(q "$text")" "LC_ALL=C sort -s $(q "$text")" \
  "orvitools-cli sort-lines < TEXT" "LC_ALL=C sort -s TEXT" "$text" "" 1
run_pair sort-lines-natural 1.0 "$c sort-lines-natural <$(q "$text")" "sort -V $(q "$text")" \
  "orvitools-cli sort-lines-natural < TEXT" "sort -V TEXT" "$text" "" 0
run_pair sort-lines-numeric 1.0 "$c sort-lines-numeric <$(q "$text")" "LC_ALL=C sort -s -n $(q "$text")" \
  "orvitools-cli sort-lines-numeric < TEXT" "LC_ALL=C sort -s -n TEXT" "$text" "" 1
run_pair unique-lines 0.5 "$c unique-lines <$(q "$text")" "awk '!seen[\$0]++' $(q "$text")" \
  "orvitools-cli unique-lines < TEXT" "awk '!seen[\$0]++' TEXT" "$text" "" 1
run_pair reverse-line-order 1.0 "$c reverse-line-order <$(q "$text")" "tac $(q "$text")" \
  "orvitools-cli reverse-line-order < TEXT" "tac TEXT" "$text" "" 1
run_pair json-format 0.2 "$c json-format <$(q "$json")" "jq . $(q "$json")" \
  "orvitools-cli json-format < JSON" "jq . JSON" "$json" "" 0
run_pair json-minify 0.2 "$c json-minify <$(q "$json")" "jq -c . $(q "$json")" \
  "orvitools-cli json-minify < JSON" "jq -c . JSON" "$json" "" 0
run_pair c-header 1.0 "$c c-header $(q "$file")" "xxd -i $(q "$file")" \
  "orvitools-cli c-header FILE" "xxd -i FILE > FILE.xxd.h" "$file" "$file.h" 0 "$file.xxd.h"
rm -f "$file.h" "$file.xxd.h"

# --- report -------------------------------------------------------------------------------------
echo
echo "Inputs: BIG $(mib "$(size_of "$big")") MiB random, TEXT $(mib "$(size_of "$text")") MiB mixed ASCII/Chinese lines,"
echo "        HEX $(mib "$(size_of "$hex")") MiB hex lines (code page 936 bytes), HEXUTF8 $(mib "$(size_of "$hexutf8")") MiB hex lines (UTF-8 bytes),"
echo "        FILE $(mib "$(size_of "$file")") MiB random, JSON $(mib "$(size_of "$json")") MiB array of records;"
echo "        $runs runs after $warmup warm-up"
echo
echo "Wall: median wall times and their ratio, which the goal is about. CPU: the ratio of user + system times."
printf '%-24s %-52s %-56s %9s %9s %7s %6s  %-6s %s\n' pair ours theirs "ours (s)" "theirs (s)" ratio goal result "CPU ratio"
for row in "${time_results[@]}"; do
  IFS=$sep read -r name goal shown_ours shown_theirs medians <<<"$row"
  read -r ours_s theirs_s ours_cpu theirs_cpu <<<"$medians"
  # The commands go through the environment: awk -v would expand the backslash in \t.
  SHOWN_OURS=$shown_ours SHOWN_THEIRS=$shown_theirs awk -v n="$name" -v g="$goal" -v o="$ours_s" -v t="$theirs_s" \
      -v oc="$ours_cpu" -v tc="$theirs_cpu" 'BEGIN {
    r = o / t
    printf "%-24s %-52s %-56s %9.3f %9.3f %7.2f %6s  %-6s %9.2f\n", n, ENVIRON["SHOWN_OURS"], ENVIRON["SHOWN_THEIRS"], o, t, r, "<=" g, (r <= g ? "PASS" : "MISS"), (tc > 0 ? oc / tc : 0)
  }'
done

echo
printf '%-24s %14s %12s %13s %22s  %s\n' pair "peak RSS (MiB)" "input (MiB)" "output (MiB)" "goal 4x(in+out) (MiB)" result
for row in "${memory_results[@]}"; do
  read -r name peak_kib in_bytes out_bytes <<<"$row"
  awk -v n="$name" -v p="$peak_kib" -v i="$in_bytes" -v o="$out_bytes" 'BEGIN {
    peak = p * 1024; goal = 4 * (i + o)
    printf "%-24s %14.1f %12.1f %13.1f %22.1f  %s\n", n, peak / 1048576, i / 1048576, o / 1048576, goal / 1048576, (peak <= goal ? "PASS" : "MISS")
  }'
done

if ((${#notes[@]})); then
  echo
  printf 'note: %s\n' "${notes[@]}"
fi
if [[ -n "${BENCH_DIR:-}" ]]; then
  echo
  echo "hyperfine's logs and JSON: $scratch/out"
fi
