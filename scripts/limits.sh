#!/usr/bin/env bash
# Limits of orvitools-cli, in a Release build:
#  1. a 200 MB workspace text (mixed ASCII and Chinese lines; hex lines for the hex operations)
#     through every operation: none may crash; prints exit status, wall time, peak memory (GNU
#     time's maximum resident size) and that peak against input + output;
#  2. the same under an address-space limit (ulimit -v, 4 GiB by default): each operation either
#     completes (exit 0) or reports that memory ran out (exit 1 with the out-of-memory message),
#     never crashes;
#  3. regular expressions with catastrophic backtracking or deep nesting on a 10 MB text through
#     regex-replace: each must end within a few seconds, either replaced or refused with the
#     bad-pattern message (exit 1), never killed by a signal.
# Not part of ./test.sh: it takes several minutes and some GB of memory and disk.
#
# Environment (optional): LIMITS_TEXT_BYTES (default 200000000), LIMITS_REGEX_BYTES (default
# 10000000), LIMITS_DIR (scratch folder, kept when given), LIMITS_BUILD_DIR (default build-limits),
# LIMITS_CLI (an orvitools-cli to use instead of building one), LIMITS_ONLY (operation names),
# LIMITS_ADDRESS_KB (the limit of part 2 in KiB, default 4194304), LIMITS_PARTS (which parts to
# run, default "1 2 3").
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export LC_ALL=C.UTF-8

"$root/scripts/install-deps.sh" time perl

if [[ -n "${LIMITS_CLI:-}" ]]; then
  cli=$(realpath "$LIMITS_CLI")
else
  build=${LIMITS_BUILD_DIR:-$root/build-limits}
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVITOOLS_BUILD_GUI=OFF \
    -DORVITOOLS_BUILD_BENCH=OFF
  cmake --build "$build" --target orvitools-cli >/dev/null
  cli=$build/cli/orvitools-cli
fi

text_bytes=${LIMITS_TEXT_BYTES:-200000000}
regex_bytes=${LIMITS_REGEX_BYTES:-10000000}
if [[ -n "${LIMITS_DIR:-}" ]]; then
  scratch=$LIMITS_DIR
  mkdir -p "$scratch"
else
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/orvitools-limits.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
fi
text=$scratch/text.txt
hex=$scratch/hex.txt
[[ -s "$text" ]] || perl "$root/bench/gen-input.pl" text "$text_bytes" >"$text"
[[ -s "$hex" ]] || perl "$root/bench/gen-input.pl" hex "$text_bytes" >"$hex"

failures=0
address_kb=${LIMITS_ADDRESS_KB:-4194304}
limited=""  # set to the limit in KiB while part 2 runs
out_of_memory_message="内存不足"
parts=" ${LIMITS_PARTS:-1 2 3} "
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }

# run NAME INPUT_FILE ARGS...: one operation under GNU time, output to a file, one table row.
run() {
  local name=$1 input=$2
  shift 2
  local out=$scratch/out.bin err=$scratch/err.txt stats=$scratch/time.txt status=0
  (
    if [[ -n "$limited" ]]; then ulimit -v "$limited"; fi
    exec /usr/bin/time -o "$stats" -f '%M %e' "$cli" "$@" <"$input" >"$out" 2>"$err"
  ) || status=$?
  local peak_kb wall
  read -r peak_kb wall < <(tail -n 1 "$stats")
  local in_bytes out_bytes
  in_bytes=$(stat -c %s "$input")
  out_bytes=$(stat -c %s "$out")
  # A file operation reads its file, not standard input.
  if [[ "$1" == file-md5 || "$1" == c-header ]]; then in_bytes=$(stat -c %s "$2"); fi
  [[ "$1" == c-header ]] && out_bytes=$(stat -c %s "$2.h")
  local ratio
  ratio=$(awk -v p="$peak_kb" -v i="$in_bytes" -v o="$out_bytes" 'BEGIN { printf "%.2f", p * 1024 / (i + o) }')
  local verdict=ok
  if ((status > 1)); then
    verdict="CRASH ($(head -c 200 "$err" | tr '\n' ' '))"
    failures=$((failures + 1))
  elif ((status == 1)) && grep -q "$out_of_memory_message" "$err"; then
    verdict="out of memory, reported: $(head -n 1 "$err" | cut -c1-60)"
  elif ((status == 1)); then
    verdict="failed cleanly: $(head -n 1 "$err" | cut -c1-80)"
  fi
  printf '%-28s %4s %8s %9s %9s %9s %6s  %s\n' "$name" "$status" "$wall" "$(mb $((peak_kb * 1024)))" \
    "$(mb "$in_bytes")" "$(mb "$out_bytes")" "$ratio" "$verdict"
}

echo "orvitools-cli: $cli"
echo "text: $(mb "$(stat -c %s "$text")") MB, hex: $(mb "$(stat -c %s "$hex")") MB"

only=" ${LIMITS_ONLY:-} "
want() { [[ "$only" == "  " || "$only" == *" $1 "* ]]; }
run_every_operation() {
  printf '%-28s %4s %8s %9s %9s %9s %6s  %s\n' operation exit wall_s peak_MB in_MB out_MB peak/io verdict
  while IFS= read -r op; do
    want "$op" || continue
    case $op in
      file-md5) run "$op" /dev/null "$op" "$text" ;;
      c-header) run "$op" /dev/null "$op" "$text"; rm -f "$text.h" ;;
      guid) run "$op" /dev/null "$op" ;;
      regex-find) run "$op" "$text" "$op" '[0-9]+\.[0-9]+' --from 1000 ;;
      regex-replace) run "$op" "$text" "$op" '([a-z]+)([0-9]+)' '$2-$1' ;;
      hex-xor | hex-columns | hex-to-char)
        run "$op (text)" "$text" "$op"
        run "$op (hex)" "$hex" "$op" ;;
      *) run "$op" "$text" "$op" ;;
    esac
  done < <("$cli" --help | awk '/^operations:/ { on = 1; next } on && NF { print $1 }')
}

if [[ "$parts" == *" 1 "* ]]; then
  run_every_operation
fi
if [[ "$parts" == *" 2 "* ]]; then
  echo
  echo "the same under ulimit -v $address_kb (KiB of address space):"
  limited=$address_kb
  run_every_operation
  limited=""
fi

if [[ "$parts" == *" 3 "* ]]; then
  # --- regular expressions that backtrack catastrophically or nest deeply -----------------------
  a_text=$scratch/a.txt
  [[ -s "$a_text" ]] || head -c "$regex_bytes" /dev/zero | tr '\0' a >"$a_text"
  nest() { # nest OPEN CLOSE DEPTH CORE
    local open="" close="" i
    for ((i = 0; i < $3; i++)); do open+=$1; close+=$2; done
    printf '%s%s%s' "$open" "$4" "$close"
  }
  echo
  echo "regex-replace on $(mb "$(stat -c %s "$a_text")") MB of the letter a (one line):"
  printf '%-40s %4s %8s %9s  %s\n' pattern exit wall_s peak_MB result
  regex_row() { # LABEL PATTERN
    local status=0 stats=$scratch/time.txt err=$scratch/err.txt
    timeout 120 /usr/bin/time -o "$stats" -f '%M %e' "$cli" regex-replace "$2" 'x' \
      <"$a_text" >"$scratch/out.bin" 2>"$err" || status=$?
    local peak_kb wall
    read -r peak_kb wall < <(tail -n 1 "$stats" 2>/dev/null || echo "0 -")
    local result
    case $status in
      0) result="replaced ($(mb "$(stat -c %s "$scratch/out.bin")") MB out)" ;;
      1) result="refused: $(head -n 1 "$err" | cut -c1-60)" ;;
      124) result="HUNG (killed after 120 s)"; failures=$((failures + 1)) ;;
      *) result="CRASH: $(head -c 200 "$err" | tr '\n' ' ')"; failures=$((failures + 1)) ;;
    esac
    printf '%-40s %4s %8s %9s  %s\n' "$1" "$status" "$wall" "$(mb $((peak_kb * 1024)))" "$result"
  }
  regex_row '(a+)+b' '(a+)+b'
  regex_row '(a|aa)+$' '(a|aa)+$'
  regex_row '(a|a)+b' '(a|a)+b'
  regex_row '(?:a?){30}a{30}' '(?:a?){30}a{30}'
  regex_row '(.*a){20}b' '(.*a){20}b'
  regex_row '((((((((((a))))))))))' '((((((((((a))))))))))'
  regex_row '( x1000 a ) x1000' "$(nest '(' ')' 1000 a)"
  regex_row '(?: x1000 a ) x1000' "$(nest '(?:' ')' 1000 a)"
  regex_row '(?: x30000 a ) x30000' "$(nest '(?:' ')' 30000 a)"
  regex_row '[ x100000 (unclosed classes)' "$(nest '[' '' 100000 a)"
  regex_row 'a{0,65535} x100' "$(nest '' 'a{0,65535}' 100 '')"
  regex_row '(a*)*$ with backreference \1' '(a*)*\1b'
fi

if ((failures)); then
  echo "limits: $failures run(s) crashed or hung" >&2
  exit 1
fi
echo "limits: no crash, no hang"
