#!/usr/bin/env bash
# The command lines of both programs, as a table: each option, a wrong one, help and version into
# a full disk, the window without a display, a result on a terminal. Every row runs in an empty
# folder, which must stay empty: no option of either program writes a file there.
# usage: arguments_test.sh PATH_TO_ORVITOOLS PATH_TO_ORVITOOLS_CLI
set -u
window=$(realpath "$1")
cli=$(realpath "$2")
failures=0
passes=0
fail() { printf 'FAIL %s\n' "$*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
version=$("$cli" --version | sed -n '1s/.* //p')

# The wrappers a row's command may start with.
# to_full COMMAND...: standard output on a full disk.
to_full() { "$@" >/dev/full; }
# on_tty COMMAND...: standard output on a terminal (script's pseudo-terminal), which shows each
# line feed as CR LF: the CRs are dropped again. The input is the rows' input.
on_tty() {
  local quoted
  printf -v quoted '%q ' "$@"
  script -qec "printf 'ab\\ncd' | $quoted" /dev/null </dev/null | tr -d '\r'
}
# without_display COMMAND...: no display of any kind, and no platform chosen by the environment.
without_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

# row NAME WANT_STATUS WANT_OUT WANT_ERR COMMAND...
# WANT_OUT and WANT_ERR are bash patterns the whole output must match ('' for none). The command
# reads "ab", a line break and "cd" (no final line break) on standard input.
row() {
  local name=$1 want_status=$2 want_out=$3 want_err=$4 status out err
  shift 4
  local folder=$work/$name
  mkdir -p "$folder/cwd"
  (cd "$folder/cwd" && printf 'ab\ncd' | XDG_STATE_HOME=$folder/state HOME=$folder/home "$@" >"$folder/out" 2>"$folder/err")
  status=$?
  out=$(cat "$folder/out")
  err=$(cat "$folder/err")
  local left
  left=$(ls -A "$folder/cwd")
  # shellcheck disable=SC2053 # the wanted outputs are patterns
  if [[ $status != "$want_status" || $out != $want_out || $err != $want_err || -n $left ]]; then
    fail "$name: status $status (want $want_status), out $(printf %q "$out") (want $want_out)," \
      "err $(printf %q "$err") (want $want_err), left in the folder: ${left:-nothing}"
  else
    passes=$((passes + 1))
  fi
}

one_line() { [[ $1 != *$'\n'* ]]; }
try_help=$'\nTry \'orvitools-cli --help\' for more information.'

# The window's program. None of these rows opens a window.
row window-help 0 '用法：orvitools *--state-folder*--help*--version*' '' "$window" --help
row window-h 0 '用法：orvitools *' '' "$window" -h
row window-version 0 "orvitools (OrviTools) $version"$'\n'Copyright* '' "$window" --version
row window-V 0 "orvitools (OrviTools) $version"* '' "$window" -V
row window-help-after-qt-option 0 '用法：orvitools *' '' "$window" -style fusion -reverse --help
row window-unknown-option 2 '' "orvitools: 未知选项 '--bogus'（用法见 orvitools --help）" "$window" --bogus
row window-unknown-short-option 2 '' "orvitools: 未知选项 '-x'*" "$window" -x
row window-argument 2 '' "orvitools: 多余的参数 'notes.txt'*" "$window" notes.txt
row window-qt-option-without-value 2 '' "orvitools: 选项 '-platform' 需要一个值*" "$window" -platform
row window-help-to-full-disk 1 '' 'orvitools: 无法写入标准输出：*' to_full "$window" --help
row window-version-to-full-disk 1 '' 'orvitools: 无法写入标准输出：*' to_full "$window" -V
no_display='orvitools: 无法打开窗口：没有可用的图形显示*'
row window-without-display 1 '' "$no_display" without_display "$window"
row window-unreachable-display 1 '' "$no_display" without_display DISPLAY=:9999 "$window"
row window-state-folder-without-display 1 '' "$no_display" without_display "$window" --state-folder
for name in window-without-display window-unreachable-display window-state-folder-without-display; do
  one_line "$(cat "$work/$name/err")" && passes=$((passes + 1)) || fail "$name: more than one line on standard error"
done

# A start that finds its platform opens the window as before: the messages held during the start
# go on, and the window runs until it is ended (here by timeout's SIGTERM).
mkdir -p "$work/window-opens/cwd"
(cd "$work/window-opens/cwd" && XDG_STATE_HOME=$work/window-opens/state QT_QPA_PLATFORM=offscreen \
  timeout 3 "$window" -style fusion </dev/null >"$work/window-opens/out" 2>&1)
status=$?
[[ $status == 124 && -e $work/window-opens/cwd/__OrviTools_config__.cfg ]] && passes=$((passes + 1)) ||
  fail "window-opens: status $status, output $(cat "$work/window-opens/out"), folder: $(ls -A "$work/window-opens/cwd")"

# The command line. Results on a terminal end with a line break; elsewhere the bytes are the
# operation's own.
row cli-help 0 'Usage: orvitools-cli *Operations:*upper*' '' "$cli" --help
row cli-h 0 'Usage: orvitools-cli *' '' "$cli" -h
row cli-version 0 "orvitools-cli (OrviTools) $version"$'\n'* '' "$cli" --version
row cli-V 0 "orvitools-cli (OrviTools) $version"* '' "$cli" -V
row cli-unknown-option 2 '' "orvitools-cli: unknown option '--bogus'$try_help" "$cli" --bogus
row cli-unknown-option-after-operation 2 '' "orvitools-cli: unknown option '--bogus'$try_help" "$cli" upper --bogus
row cli-unknown-short-option 2 '' "orvitools-cli: unknown option '-x'$try_help" "$cli" -x upper
row cli-unknown-operation 2 '' "orvitools-cli: unknown operation 'frobnicate'$try_help" "$cli" frobnicate
row cli-too-many-arguments 2 '' "orvitools-cli: upper takes 0 argument(s)*$try_help" "$cli" upper extra
row cli-encoding-without-name 2 '' "orvitools-cli: --encoding needs a name$try_help" "$cli" ascii-hex --encoding
row cli-dash-pattern-is-an-argument 0 $'a\nc' '' "$cli" regex-replace -- '-?[bd]' ''
row cli-raw 0 $'AB\nCD' '' "$cli" --raw upper
row cli-encoding 0 '61 62 0A 63 64' '' "$cli" ascii-hex --encoding utf-8 --raw
row cli-encoding-joined 0 '61 62 0D 0A 63 64' '' "$cli" ascii-hex --encoding=UTF-8
row cli-from 0 '4 5' '' "$cli" regex-find c --from 1
row cli-double-dash 0 'AB'$'\n''CD' '' "$cli" -- upper
row cli-help-to-full-disk 1 '' 'orvitools-cli: cannot write standard output: *' to_full "$cli" --help
row cli-version-to-full-disk 1 '' 'orvitools-cli: cannot write standard output: *' to_full "$cli" --version
row cli-result-to-full-disk 1 '' 'orvitools-cli: cannot write standard output: *' to_full "$cli" upper
row cli-hex-to-full-disk 1 '' 'orvitools-cli: cannot write standard output: *' to_full "$cli" ascii-hex
# $(...) drops final line breaks, so these rows compare the bytes in hex. bytes_row NAME WANT
# COMMAND...: WANT is printf's format of the bytes.
hex() { od -An -tx1 | tr -d ' \n'; }
export -f hex on_tty
bytes_row() {
  local name=$1 want
  want=$(printf "$2" | hex)
  shift 2
  row "$name" 0 "$want" '' bash -c 'set -o pipefail; "$@" | hex' bytes_row "$@"
}
bytes_row cli-terminal-adds-final-newline 'ba\ndc\n' on_tty "$cli" reverse
bytes_row cli-terminal-hex-adds-final-newline '61 62 0D 0A 63 64\n' on_tty "$cli" ascii-hex
bytes_row cli-terminal-keeps-present-newline '1 2\n' on_tty "$cli" regex-find b
bytes_row cli-terminal-empty-result-stays-empty '' on_tty "$cli" regex-replace '[\s\S]*' ''
bytes_row cli-terminal-raw-unchanged 'AB\nCD' on_tty "$cli" --raw upper
bytes_row cli-pipe-unchanged 'ba\ndc' "$cli" reverse
bytes_row cli-pipe-hex-unchanged '61 62 0D 0A 63 64' "$cli" ascii-hex

echo "$passes passed, $failures failed"
((failures == 0))
