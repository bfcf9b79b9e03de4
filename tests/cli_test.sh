#!/usr/bin/env bash
# orvitools-cli end to end: results, line breaks, UTF-8 and exit codes.
# usage: cli_test.sh PATH_TO_ORVITOOLS_CLI [slow]
set -u
cli=$(realpath "$1")
failures=0
passes=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check NAME EXPECTED_STATUS EXPECTED_STDOUT INPUT ARGS...
check() {
  local name=$1 want_status=$2 want_out=$3 input=$4
  shift 4
  local out status
  printf '%s' "$input" | "$cli" "$@" >"$work/stdout" 2>"$work/stderr"
  status=$?
  out=$(cat "$work/stdout"; printf x)
  out=${out%x}
  if [[ "$status" != "$want_status" || "$out" != "$want_out" ]]; then
    printf 'FAIL %s: status %s (want %s), output %q (want %q), stderr %q\n' \
      "$name" "$status" "$want_status" "$out" "$want_out" "$(cat "$work/stderr")"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

# check_error NAME EXPECTED_STATUS STDERR_PART INPUT ARGS...: nothing on standard output, and standard
# error names the reason.
check_error() {
  local name=$1 want_status=$2 want_err=$3 input=$4
  shift 4
  local status
  printf '%s' "$input" | "$cli" "$@" >"$work/stdout" 2>"$work/stderr"
  status=$?
  if [[ "$status" != "$want_status" || -s "$work/stdout" || "$(cat "$work/stderr")" != *"$want_err"* ]]; then
    printf 'FAIL %s: status %s (want %s), output %q, stderr %q (want it to hold %q)\n' \
      "$name" "$status" "$want_status" "$(cat "$work/stdout")" "$(cat "$work/stderr")" "$want_err"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

# same_as_whole NAME INPUT_FILE OPERATION [--raw]
same_as_whole() {
  local name=$1 input=$2
  shift 2
  ORVITOOLS_CLI_WHOLE_TEXT=1 "$cli" "$@" <"$input" >"$work/want" 2>&1
  local want_status=$? status run runs=(1/file) bad="" fault_at
  cp "$work/want" "$work/want-pipe"
  fault_at=$(sed -n 's/.*not valid UTF-8 (byte offset \([0-9]*\))$/\1/p' "$work/want")
  if [[ -n $fault_at ]]; then
    head -c "$fault_at" "$input" | ORVITOOLS_CLI_WHOLE_TEXT=1 "$cli" "$@" >"$work/want-pipe"
    cat "$work/want" >>"$work/want-pipe"
  fi
  [[ $1 == upper || $1 == remove-blanks ]] && runs+=(1/pipe)
  for run in "${runs[@]}"; do
    local block=${run%/*} want=$work/want
    [[ $block == default ]] && block=""
    if [[ $run == */file ]]; then
      ORVITOOLS_CLI_BLOCK_BYTES=$block "$cli" "$@" <"$input" >"$work/got" 2>&1
      status=$?
    else
      cat "$input" | ORVITOOLS_CLI_BLOCK_BYTES=$block "$cli" "$@" >"$work/got" 2>&1
      status=${PIPESTATUS[1]}
      want=$work/want-pipe
    fi
    if [[ $status != "$want_status" ]] || ! cmp -s "$work/got" "$want"; then
      bad+=" $run (status $status, want $want_status)"
    fi
  done
  if [[ -n $bad ]]; then
    printf 'FAIL streaming %s (%s):%s\n' "$name" "$*" "$bad"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}

# big_text_cases: ten megabytes of mixed text with CR LF, lone CR and a fault near the end, in
# blocks of the default size and of an odd size that cuts sequences everywhere.
big_text_cases() {
  perl "$(dirname "$0")/../bench/gen-input.pl" text $((10 << 20)) 3 |
    perl -pe 's/\n/\r\n/ if $. % 3 == 0; s/ / \r/ if $. % 7 == 0' >"$work/big"
  big_cases=0
  for args in upper 'upper --raw' lower swap-case remove-blanks; do
    # shellcheck disable=SC2086
    ORVITOOLS_CLI_WHOLE_TEXT=1 "$cli" $args <"$work/big" >"$work/want"
    for run in default/file 4099/file 4099/pipe; do
      block=${run%/*}
      [[ $block == default ]] && block=""
      # shellcheck disable=SC2086
      if [[ $run == */file ]]; then
        ORVITOOLS_CLI_BLOCK_BYTES=$block "$cli" $args <"$work/big" >"$work/got"
      else
        cat "$work/big" | ORVITOOLS_CLI_BLOCK_BYTES=$block "$cli" $args >"$work/got"
      fi
      if ! cmp -s "$work/got" "$work/want"; then
        echo "FAIL streaming 10 MB: $args, $run"
        failures=$((failures + 1))
      else
        big_cases=$((big_cases + 1))
      fi
    done
  done
  ((big_cases > 0)) && passes=$((passes + 1))
  { cat "$work/big"; printf 'tail\xff\n'; } >"$work/big-bad"
  same_as_whole big-with-fault-at-the-end "$work/big-bad" upper
}

# With "slow" as the second argument only the ten-megabyte cases run: they take most of the time,
# so CTest runs them as a test of their own, labelled slow.
if [[ ${2:-} == slow ]]; then
  big_text_cases
  echo "$passes passed, $failures failed"
  ((failures == 0))
  exit
fi

check upper 0 'ABC'$'\n''中' 'abc'$'\n''中' upper
check reverse-drops-final-break 0 'cba'$'\n''zyx' '  abc  '$'\n'$'\n''xyz'$'\n' reverse
check ascii-hex-counts-crlf 0 '41 42 0D 0A D6 D0' 'AB'$'\n''中' ascii-hex
check ascii-hex-raw-keeps-lf 0 '41 0A 42' 'A'$'\n''B' ascii-hex --raw
check raw-keeps-crlf 0 'AB'$'\r\n''C' 'ab'$'\r\n''c' upper --raw
check hex-to-char 0 'AB'$'\n''中' '41 42'$'\n'$'\n''D6D0' hex-to-char
check excel-split 0 '12| kg'$'\n''3| g' '12 kg'$'\n''3 g' excel-split
check regex-replace 0 '12-ab' 'ab12' regex-replace '([a-z]+)([0-9]+)' '$2-$1'
check regex-find 0 '4 6'$'\n' 'ab'$'\n''ab' regex-find 'ab' --from 2
check regex-find-no-match 1 '' 'abc' regex-find 'x'
check bad-pattern 1 '' 'abc' regex-replace '(' 'x'
# The splitter on a long trailing number: the pairs before it are split.
long_number=$(head -c 300000 /dev/zero | tr '\0' 1)
check excel-split-long-number 0 "3| m $long_number" "3 m $long_number" excel-split --raw
# Escapes mean what ECMAScript says: \v is VT only, \h is h.
check regex-escape-v 0 'a'$'\n''bXc' 'a'$'\n''b'$'\v''c' regex-replace '\v' X --raw
check regex-escape-h 0 'X '$'\t' 'h '$'\t' regex-replace '\h' X --raw
# A text of spaces only: the window keeps showing it, and so does the command line.
for op in hex-xor hex-to-char hex-columns; do
  check "$op-spaces-only" 0 '   ' '   ' "$op" --raw
done
# Failures say why on standard error and exit 1.
bad_pattern_message='正则表达式 模式 不正确'
check_error regex-find-bad-pattern 1 "$bad_pattern_message" 'abc' regex-find '('
check_error regex-replace-bad-pattern 1 "$bad_pattern_message" 'abc' regex-replace '(' x
check_error regex-find-no-match-says-so 1 'no match' 'abc' regex-find 'x'
check_error regex-replace-stray-brace 1 "$bad_pattern_message" 'a{' regex-replace 'a{' x
xs=$(head -c 100000 /dev/zero | tr '\0' x)
check_error regex-replace-abandoned 1 'abandoned' "$xs!y" regex-replace '(x+x+)+y' z
check_error regex-find-abandoned 1 'abandoned' "$xs!y" regex-find '(x+x+)+y'
check_error file-md5-missing 1 'No such file' '' file-md5 "$work/none.bin"
check_error file-md5-folder 1 'folder' '' file-md5 "$work"
mkfifo "$work/fifo"
check_error file-md5-fifo 1 'not a regular file' '' file-md5 "$work/fifo"
check float-bytes 0 '0000803F' '1' float-bytes
check char-array 0 'char __str_Array_Varnolite[] = "ab\r\n"'$'\n'$'\t''"cd"'$'\n'';' 'ab'$'\n''cd' char-array
length_message=$(printf '\n字符数（换行符为 \\r\\n 2字符）：\n\t　十进制：0\t\n\t十六进制：0x0\t\n\t　八进制：00\t\n\n字节长度（换行符为 \\r\\n 2字节）：\n\t　十进制：0\t\n\t十六进制：0x0\t\n\t　八进制：00\t\n'; printf x)
check length-on-empty 0 "${length_message%x}" '' length
check invalid-utf8 1 '' $'\xff' upper
check unknown-operation 2 '' '' frobnicate
check missing-argument 2 '' '' regex-replace 'x'
check no-operation 2 '' ''

# The operations that map each unit on its own stream their input in blocks; the whole-text path
# (ORVITOOLS_CLI_WHOLE_TEXT=1) is the reference. Every case runs with blocks of 1 byte, where
# every sequence, CR LF and fault meets a block boundary, from a regular file (checked, then read
# again) and, for an operation that keeps every unit and one that deletes some, from a pipe
# (written as it comes): the output (standard output, then error) and the exit status must be the
# same. From a pipe, a fault ends the run after the result of the bytes before it, as iconv does:
# the reference is then the whole-text result of those bytes, then the message. lower takes
# upper's path and is compared on the big text.
unitwise_ops=(upper swap-case remove-blanks remove-line-breaks)


# NAME and printf format of each input.
stream_inputs=(
  empty ''
  ascii 'Hello, World! abc XYZ 0123 [a-z] {~}\n'
  no-final-lf 'abc\ndef'
  chinese '中文 abc 字符\tdef\n汉字'
  beyond-bmp '\xf0\x9f\x98\x80 a\xf0\x9d\x90\x80b \xf0\x90\x90\xa8 \xf4\x8f\xbf\xbf'
  latin1 'ß ÿ µ À Þ ß ÷ × é É \xc2\x80\xc2\xbf'
  other-cases 'Ωω Жж Ǆǅǆ Ａａ İı ẞ ﬀ'
  blanks 'a b\tc\xe3\x80\x80d\xc2\xa0e\vf\fg  \t \n'
  crlf 'a\r\nb\nc\rd\r\r\ne\n\r'
  cr-blank-lf 'a\r \nb\r\t\nc \r\n\r'
  cr-edges '\r\nx\r'
  lone-cr '\r'
  only-breaks '\n\n\r\n\r\r'
  only-blanks ' \t \t'
  control-and-nul 'a\x00b\x01\x7f'
  bad-first '\xffabc'
  bad-middle 'abc中\xe4\xb8def'
  bad-end 'abc\xe4\xb8'
  bad-stray-continuation 'ab\x80cd'
  bad-overlong 'a\xc0\x80'
  bad-overlong-e0 'a\xe0\x80\x80'
  bad-overlong-f0 'a\xf0\x80\x80\x80'
  bad-surrogate 'a\xed\xa0\x80'
  bad-above-max 'a\xf4\x90\x80\x80'
  bad-lead-f5 'a\xf5\x80\x80\x80'
  bad-after-cr 'a\r\xff\n'
)
for ((i = 0; i < ${#stream_inputs[@]}; i += 2)); do
  # shellcheck disable=SC2059
  printf "${stream_inputs[i + 1]}" >"$work/input"
  for op in "${unitwise_ops[@]}"; do
    same_as_whole "${stream_inputs[i]}" "$work/input" "$op"
    same_as_whole "${stream_inputs[i]}" "$work/input" "$op" --raw
  done
done

# The orders of lines run on the input's bytes as they came: the same output and status as the
# whole text's path, with and without --raw, on every input above (the ill-formed ones included).
line_order_ops=(sort-lines sort-lines-natural sort-lines-numeric reverse-line-order unique-lines)
for ((i = 0; i < ${#stream_inputs[@]}; i += 2)); do
  # shellcheck disable=SC2059
  printf "${stream_inputs[i + 1]}" >"$work/input"
  for op in "${line_order_ops[@]}"; do
    LC_ALL=C same_as_whole "${stream_inputs[i]}" "$work/input" "$op"
    LC_ALL=C same_as_whole "${stream_inputs[i]}" "$work/input" "$op" --raw
  done
done

# ... and against the standard tools on a megabyte of mixed lines, LF as it came or read as CR LF.
perl "$(dirname "$0")/../bench/gen-input.pl" text $((1 << 20)) 4 >"$work/lines"
for pair in 'sort-lines|sort -s' 'sort-lines-numeric|sort -s -n' 'reverse-line-order|tac' "unique-lines|awk '!seen[\$0]++'"; do
  op=${pair%%|*}
  for raw in "" --raw; do
    for path in bytes whole; do
      want=$(export LC_ALL=C; eval "${pair#*|}" <"$work/lines" | md5sum)
      got=$(ORVITOOLS_CLI_WHOLE_TEXT=$([[ $path == whole ]] && echo 1 || echo 0) "$cli" "$op" $raw <"$work/lines" | md5sum)
      if [[ $got != "$want" ]]; then
        echo "FAIL $op $raw ($path path) differs from ${pair#*|}"
        failures=$((failures + 1))
      else
        passes=$((passes + 1))
      fi
    done
  done
done

# Where the breaks go, spelled out: each stays at its place, so a final one stays final.
check sort-lines 0 'a'$'\n''b'$'\n''c'$'\n' 'c'$'\n''a'$'\n''b'$'\n' sort-lines
check sort-lines-no-final-break 0 'a'$'\n''b'$'\n''c' 'c'$'\n''b'$'\n''a' sort-lines
check sort-lines-raw-mixed-breaks 0 'a'$'\r\n''b'$'\n''c' 'c'$'\r\n''b'$'\n''a' sort-lines --raw
check sort-lines-code-points 0 'Z'$'\n''a'$'\n''é'$'\n''中'$'\n''！'$'\n''😀'$'\n' '😀'$'\n''！'$'\n''中'$'\n''é'$'\n''a'$'\n''Z'$'\n' sort-lines
LC_ALL=C check sort-lines-natural 0 'a'$'\n''A'$'\n''file2'$'\n''file10'$'\n' 'file10'$'\n''A'$'\n''file2'$'\n''a'$'\n' sort-lines-natural
# In a Chinese locale (ICU's, whether or not the C library has it), Chinese in pinyin order.
pinyin=$(printf '张\n王\n李\n' | env LC_ALL=zh_CN.UTF-8 "$cli" sort-lines-natural)
[[ $pinyin == '李'$'\n''王'$'\n''张' ]] && passes=$((passes + 1)) || {
  echo "FAIL sort-lines-natural in zh_CN: $pinyin"
  failures=$((failures + 1))
}
check sort-lines-numeric 0 '-1'$'\n''2 b'$'\n''2 a'$'\n''10'$'\n' '10'$'\n''2 b'$'\n''-1'$'\n''2 a'$'\n' sort-lines-numeric
check reverse-line-order 0 'c'$'\n'$'\n''b'$'\n''a'$'\n' 'a'$'\n''b'$'\n'$'\n''c'$'\n' reverse-line-order
check unique-lines 0 'b'$'\n''a'$'\n''B'$'\n' 'b'$'\n''a'$'\n''b'$'\n''B'$'\n''a'$'\n' unique-lines
names='XMLHttpRequest'$'\n''user-name id'
check camel-case 0 'xmlHttpRequest'$'\n''userNameId' "$names" camel-case
check pascal-case 0 'XmlHttpRequest'$'\n''UserNameId' "$names" pascal-case
check snake-case 0 'xml_http_request'$'\n''user_name_id' "$names" snake-case
check constant-case 0 'XML_HTTP_REQUEST'$'\n''USER_NAME_ID' "$names" constant-case
check kebab-case 0 'xml-http-request'$'\n''user-name-id' "$names" kebab-case
check json-format 0 '{'$'\n''    "a": ['$'\n''        1.50,'$'\n''        "\u00e9"'$'\n''    ],'$'\n''    "b": {}'$'\n''}'$'\n' \
  '{"a":[1.50,"\u00e9"],"b":{ }}'$'\n' json-format
check json-minify-lines 0 '{"a":1}'$'\n''[2]' '{ "a" : 1 }'$'\n''[ 2 ]' json-minify
check_error json-format-says-where 1 'line 2, column 5: a colon (:) was expected after the key' '{'$'\n''"a" 1}' json-format
check_error json-minify-trailing-comma 1 'line 1, column 3: a comma may not follow the last member or element' '[1,]' json-minify

# The line breaks as the window has them, spelled out: LF is read as CR LF and CR LF written as
# LF, so a CR that LF follows vanishes, while one that blanks parted from LF stays.
check crlf-read-as-lf 0 'A'$'\n''B'$'\n''C'$'\r''D' 'a'$'\r\n''b'$'\n''c'$'\r''d' upper
check blanks-between-cr-and-lf 0 'a'$'\r\n''b' 'a'$'\r'' '$'\n''b' remove-blanks


# A regular file is read from where standard input stands, and left at its end.
printf 'skip ab中\r\nc' >"$work/offset"
{ dd bs=5 count=1 of=/dev/null status=none; "$cli" upper; cat; } <"$work/offset" >"$work/got.out"
if [[ "$(cat "$work/got.out"; printf x)" != 'AB中'$'\n''Cx' ]]; then
  echo "FAIL streaming from an offset: $(od -c "$work/got.out")"
  failures=$((failures + 1))
else
  passes=$((passes + 1))
fi

# From an endless pipe, output comes as input arrives and memory stays bounded: the first
# output must come within ten seconds, and after a second more of input (about a gigabyte; held
# whole, it would take that much memory) the peak resident size must still be small.
endless_pipe() {
  local pid first_output="" peak_kb="" i
  : >"$work/first"
  "$cli" upper < <(exec yes abc) > >(head -c 20 >"$work/first"; exec cat >/dev/null) 2>"$work/stderr" &
  pid=$!
  for ((i = 0; i < 100; i++)); do
    if [[ -s $work/first ]]; then first_output=1; break; fi
    sleep 0.1
  done
  [[ -n $first_output ]] && sleep 1
  peak_kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB$/\1/p' "/proc/$pid/status" 2>/dev/null)
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [[ -z $first_output || -z $peak_kb ]] || ((peak_kb > 128 * 1024)) ||
     [[ "$(cat "$work/first")" != $'ABC\nABC\nABC\nABC\nABC' ]]; then
    printf 'FAIL endless pipe: first output %q, peak %s kB (at most 131072), stderr %q\n' \
      "$(cat "$work/first")" "${peak_kb:-?}" "$(cat "$work/stderr")"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}
endless_pipe
# The same through the shell's own pipe: ends when head has what it wants.
piped=$(yes | timeout 10 "$cli" upper | head -c 6)
[[ $piped == $'Y\nY\nY' ]] && passes=$((passes + 1)) || { echo "FAIL yes | upper | head: $piped"; failures=$((failures + 1)); }

# --version and -V on standard output, exit 0; -- ends the options, so what follows it is the
# operation and its arguments even when it looks like an option.
version_line="orvitools-cli (OrviTools) $(sed -n 's/^project(OrviTools VERSION \([0-9.]*\) .*/\1/p' \
  "$(dirname "$0")/../CMakeLists.txt")"
for flag in --version -V; do
  out=$("$cli" "$flag" 2>"$work/stderr") && status=0 || status=$?
  if [[ $status != 0 || "${out%%$'\n'*}" != "$version_line" || -s $work/stderr ]] || ! grep -q '^License: MIT' <<<"$out"; then
    printf 'FAIL %s: status %s, output %q (want first line %q)\n' "$flag" "$status" "$out" "$version_line"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
done
check double-dash-before-operation 0 'ABC' 'abc' -- upper
check double-dash-keeps-options-after 0 'a--rawX' 'a--raw-b' regex-replace -- -b X
check double-dash-pattern-like-option 0 'X' '-V' regex-replace -- '-V' X
check raw-before-double-dash 0 'A'$'\r\n' 'a'$'\r\n' --raw -- upper
check help-after-double-dash 2 '' '' -- --help
check version-after-double-dash 2 '' '' upper -- --version

# --help lists every operation.
help=$("$cli" --help)
for op in length reverse remove-blanks remove-line-breaks split2 split8 hex-xor hex-columns file-md5 \
          float-bytes ascii-hex hex-to-char bin-to-hex upper lower swap-case guid c-header char-array \
          tchar-array java-string java-stringbuffer java-singleline regex-find regex-replace excel-split; do
  if ! grep -q "^  $op" <<<"$help"; then
    echo "FAIL help lacks $op"; failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
done

# Files: the path is made absolute; standard input is ignored.
: >"$work/empty.bin"
pushd "$work" >/dev/null
check file-md5 0 "MD5：d41d8cd98f00b204e9800998ecf8427e"$'\n\n'"文件名：$work/empty.bin" 'ignored' file-md5 empty.bin
popd >/dev/null
printf 'abc' >"$work/data.bin"
check c-header 0 "生成C语言数组头文件 - 成功"$'\n\n'"文件名：$work/data.bin.h" '' c-header "$work/data.bin"
check c-header-missing 1 '' '' c-header "$work/none.bin"

# c-header refuses a header name that is not a plain file of its own: exit 1, the failure
# message on standard error, no file changed, and nothing waits (a FIFO would block a writer).
# refused NAME REASON SETUP: SETUP prepares in.bin.h beside in.bin and other.txt in $PWD.
refused() {
  local name=$1 reason=$2 setup=$3 dir=$work/refuse status before after err want
  rm -rf "$dir" && mkdir "$dir" && pushd "$dir" >/dev/null || return
  printf 'abc' >in.bin
  printf 'other' >other.txt
  eval "$setup"
  before=$(ls -l --time-style=+; cat in.bin other.txt)
  timeout 10 "$cli" c-header "$dir/in.bin" </dev/null >"$work/stdout" 2>"$work/stderr"
  status=$?
  after=$(ls -l --time-style=+; cat in.bin other.txt)
  popd >/dev/null || return
  err=$(cat "$work/stderr"; printf x)
  want="orvitools-cli: 生成C语言数组头文件 - 失败"$'\n\n'"文件名：$dir/in.bin.h"$'\n'"原因：$reason"$'\n'x
  if [[ $status != 1 || -s $work/stdout || "$err" != "$want" || "$after" != "$before" ]]; then
    printf 'FAIL c-header onto %s: status %s (want 1), stderr %q, files before:\n%s\nafter:\n%s\n' \
      "$name" "$status" "${err%x}" "$before" "$after"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}
refused 'a link to its input' 'Is a symbolic link' 'ln -s in.bin in.bin.h'
refused 'a link to another file' 'Is a symbolic link' 'ln -s other.txt in.bin.h'
refused 'its input (hard link)' 'Is the input file itself' 'ln in.bin in.bin.h'
refused 'a FIFO' 'Is a FIFO (named pipe)' 'mkfifo in.bin.h'
refused 'a read-only header' 'Permission denied' 'printf old >in.bin.h; chmod 444 in.bin.h'
# --encoding NAME chooses the bytes of ascii-hex, hex-to-char and length: ICU's names and aliases
# in any case, code page 936 without it. What became "?" is counted on standard error.
# says NAME WANT: standard error of the last check is exactly WANT.
says() {
  local got
  got=$(cat "$work/stderr")
  if [[ "$got" != "$2" ]]; then
    printf 'FAIL %s: stderr %q (want %q)\n' "$1" "$got" "$2"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}
check ascii-hex-936-default 0 'A8 A6 3F' 'é😀' ascii-hex
says ascii-hex-936-default 'orvitools-cli: 1 character(s) cannot be held in windows-936 and became "?"'
check ascii-hex-utf8 0 'C3 A9 F0 9F 98 80' 'é😀' ascii-hex --encoding utf8
says ascii-hex-utf8 ''
check ascii-hex-utf16le 0 '41 00 3D D8 00 DE' 'A😀' ascii-hex --encoding UTF-16LE
check ascii-hex-utf16be 0 '00 41 4E 2D' 'A中' ascii-hex --encoding=utf-16be
check ascii-hex-gb18030 0 'A2 E3 94 39 FC 36' '€😀' ascii-hex --encoding GB18030
check ascii-hex-big5 0 'A4 A4 A3 E1' '中€' ascii-hex --encoding big5
check ascii-hex-shift-jis 0 '82 A0 92 86' 'あ中' ascii-hex --encoding SJIS
check ascii-hex-euc-kr 0 'C7 D1 3F' '한€' ascii-hex --encoding euc-kr
says ascii-hex-euc-kr 'orvitools-cli: 1 character(s) cannot be held in EUC-KR and became "?"'
check ascii-hex-latin1 0 'E9 3F 3F' 'é€中' ascii-hex --encoding latin1
says ascii-hex-latin1 'orvitools-cli: 2 character(s) cannot be held in ISO-8859-1 and became "?"'
check ascii-hex-cp1252 0 '80 92' '€’' ascii-hex --encoding cp1252
check ascii-hex-gbk-alias 0 'D6 D0' '中' ascii-hex --encoding gbk
check hex-to-char-utf8 0 'é😀'$'\n' 'C3A9 F09F9880'$'\n''E4B8' hex-to-char --encoding UTF-8
check hex-to-char-utf16le 0 'A中' '41002D4E' hex-to-char --encoding utf-16le
check hex-to-char-shift-jis 0 'あ' '82A0' hex-to-char --encoding shift_jis
length_latin1=$(printf '\n字符数（换行符为 \\r\\n 2字符）：\n\t　十进制：2\t\n\t十六进制：0x2\t\n\t　八进制：02\t\n\n字节长度（ISO-8859-1，换行符为 \\r\\n 2字节）：\n\t　十进制：2\t\n\t十六进制：0x2\t\n\t　八进制：02\t\n\n无法表示、已记为 "?" 的字符：1\n'; printf x)
check length-latin1 0 "${length_latin1%x}" 'é中' length --encoding ISO-8859-1
says length-latin1 'orvitools-cli: 1 character(s) cannot be held in ISO-8859-1 and became "?"'
check unknown-encoding 2 '' 'abc' ascii-hex --encoding klingon
grep -q "unknown encoding 'klingon'" "$work/stderr" && grep -q '^  Shift_JIS$' "$work/stderr" && passes=$((passes + 1)) ||
  { echo "FAIL unknown-encoding: the message does not list the encodings: $(cat "$work/stderr")"; failures=$((failures + 1)); }
check encoding-without-name 2 '' 'abc' ascii-hex --encoding
check encoding-for-another-operation 2 '' 'abc' upper --encoding UTF-8

# --from and --to: standard input and the output in other encodings, as iconv's -f and -t; auto
# detects the input's encoding; detect-encoding names each file's.
# same_bytes NAME WANT_FILE INPUT_FILE ARGS...: the output is WANT_FILE's bytes, with status 0.
same_bytes() {
  local name=$1 want=$2 input=$3
  shift 3
  "$cli" "$@" <"$input" >"$work/got" 2>"$work/stderr"
  local status=$?
  if [[ $status != 0 ]] || ! cmp -s "$work/got" "$want"; then
    printf 'FAIL %s: status %s, output %q, stderr %q\n' "$name" "$status" "$(xxd -p "$work/got")" \
      "$(cat "$work/stderr")"
    failures=$((failures + 1))
  else
    passes=$((passes + 1))
  fi
}
printf '中文编码的测试，一行文字。\nabc\n' >"$work/zh.txt"
printf '中文編碼的測試，一行文字。\nabc\n' >"$work/zh-hant.txt"
printf 'これは日本語の文章です。\nabc\n' >"$work/ja.txt"
printf '%s\n' '中文编码的测试，一行文字。' 'ABC' >"$work/zh-upper.txt"
for pair in GBK:zh GB18030:zh BIG5:zh-hant SHIFT_JIS:ja UTF-16LE:zh UTF-16BE:ja; do
  encoding=${pair%%:*} text=$work/${pair#*:}.txt
  iconv -f UTF-8 -t "$encoding" "$text" >"$work/in.$encoding"
  same_bytes "from-$encoding" "$text" "$work/in.$encoding" lower --from "$encoding"
  same_bytes "from-auto-$encoding" "$text" "$work/in.$encoding" lower --from auto
  same_bytes "to-$encoding" "$work/in.$encoding" "$text" lower --to "$encoding"
done
iconv -f UTF-8 -t GBK "$work/zh-upper.txt" >"$work/upper.gbk"
same_bytes from-to-gbk "$work/upper.gbk" "$work/in.GBK" upper --from gbk --to gbk
printf '\xef\xbb\xbfabc\n' >"$work/bom.txt"
printf 'abc\n' >"$work/abc.txt"
same_bytes from-auto-drops-the-mark "$work/abc.txt" "$work/bom.txt" lower --from auto
check to-latin1-counts-what-it-cannot-hold 0 'X??Y' 'x中€y' upper --to latin1
grep -q '2 character(s) cannot be held in ISO-8859-1' "$work/stderr" && passes=$((passes + 1)) ||
  { echo "FAIL to-latin1: $(cat "$work/stderr")"; failures=$((failures + 1)); }
check_error from-invalid-gbk 1 'standard input is not valid windows-936' $'ab\x81' upper --from GBK
check_error from-unknown 2 "unknown encoding 'klingon'" 'abc' upper --from klingon
check_error to-unknown 2 "unknown encoding 'klingon'" 'abc' upper --to klingon
check_error to-without-name 2 '--to needs an encoding name' 'abc' upper --to
check regex-find-from-stays-a-number 0 '4 5'$'\n' 'abcab' regex-find b --from 2

"$cli" detect-encoding "$work/in.GBK" "$work/in.BIG5" "$work/in.SHIFT_JIS" "$work/in.UTF-16LE" "$work/zh.txt" \
  "$work/abc.txt" >"$work/got" 2>"$work/stderr"
status=$?
printf '%s\n' "$work/in.GBK: windows-936" "$work/in.BIG5: Big5" "$work/in.SHIFT_JIS: Shift_JIS" \
  "$work/in.UTF-16LE: UTF-16LE" "$work/zh.txt: UTF-8" "$work/abc.txt: windows-936" >"$work/want"
if [[ $status == 0 ]] && cmp -s "$work/got" "$work/want"; then passes=$((passes + 1)); else
  echo "FAIL detect-encoding: status $status, $(cat "$work/got")"; failures=$((failures + 1)); fi
"$cli" detect-encoding "$work/missing" "$work/in.GBK" >"$work/got" 2>"$work/stderr"
status=$?
if [[ $status == 1 && "$(cat "$work/got")" == "$work/in.GBK: windows-936" ]] &&
  grep -q "cannot read $work/missing" "$work/stderr"; then passes=$((passes + 1)); else
  echo "FAIL detect-encoding-missing: status $status, $(cat "$work/got") $(cat "$work/stderr")"
  failures=$((failures + 1)); fi
check_error detect-encoding-without-files 2 'detect-encoding takes one or more files' '' detect-encoding

# ascii-hex streams its digits (in UTF-8 straight from the input's bytes); the whole-text path is
# the reference, in every encoding, with and without --raw: mixed text, a NUL in the middle, line
# feeds first and a CR LF across the 32 KiB pieces of the UTF-8 path.
printf 'é😀 abc\n中文\t€ 한 あ\r\n\xed\x9f\xbf x\n' >"$work/hex-mixed"
head -c 300000 /dev/urandom | base64 >>"$work/hex-mixed"
printf '\nab\0\n中' >"$work/hex-nul"
{ head -c 32767 /dev/zero | tr '\0' 'a'; printf '\r\n\n\r\rb'; } >"$work/hex-boundary"
for encoding in windows-936 UTF-8 UTF-16LE UTF-16BE GB18030 Big5 Shift_JIS EUC-KR ISO-8859-1 windows-1252; do
  for input in hex-mixed hex-nul hex-boundary; do
    same_as_whole "$input" "$work/$input" ascii-hex --encoding "$encoding"
    same_as_whole "$input" "$work/$input" ascii-hex --encoding "$encoding" --raw
  done
done

# --- chains (-e, --recipe) -------------------------------------------------------------------
# holds NAME COMMAND...: the command succeeds.
holds() {
  local name=$1
  shift
  if "$@"; then passes=$((passes + 1)); else
    echo "FAIL $name"
    failures=$((failures + 1))
  fi
}

# A chain gives what the same steps give as a pipeline of single operations, on the whole-text
# path and on the streaming one (only unitwise steps stream).
printf 'Hello World 12-34\n\tfoo  BAR 中文 é\r\nlast' >"$work/chain-in"
for chain in 'upper|lower|swap-case' 'remove-blanks|swap-case|remove-line-breaks' 'reverse|upper|ascii-hex|split8' \
  'regex-replace (\d+)-(\d+) $2:$1|excel-split|java-string'; do
  IFS='|' read -ra steps <<<"$chain"
  pipeline="cat '$work/chain-in'"
  options=()
  for step in "${steps[@]}"; do
    read -ra words <<<"$step"
    pipeline+=" | '$cli' $(printf '%q ' "${words[@]}")"
    options+=(-e "$(printf '%q ' "${words[@]}")")
  done
  eval "$pipeline" >"$work/want"
  "$cli" "${options[@]}" <"$work/chain-in" >"$work/got"
  ORVITOOLS_CLI_WHOLE_TEXT=1 "$cli" "${options[@]}" <"$work/chain-in" >"$work/got-whole"
  holds "chain $chain" cmp -s "$work/got" "$work/want"
  holds "chain $chain, whole text" cmp -s "$work/got-whole" "$work/want"
done

cat >"$work/recipe.txt" <<'END'
# log lines to grouped hex
remove-blanks
regex-replace '(\d+)-(\d+)' '$2:$1'   # swap the pair
ascii-hex
END
printf 'ab 12-34\n' >"$work/r1.txt"
printf 'cd 5-6' >"$work/r2.txt"
check recipe-file 0 '61 62 33 34 3A 31 32' 'ab 12-34' --recipe "$work/recipe.txt"
# Several files to standard output one after another; a result without a final line break gets
# one when another follows, as sed does.
check several-files 0 '61 62 33 34 3A 31 32 0D 0A'$'\n''63 64 36 3A 35' '' --recipe "$work/recipe.txt" "$work/r1.txt" "$work/r2.txt"
check standard-input-among-files 0 'AB 12-34'$'\n''XY' 'xy' -e upper "$work/r1.txt" -
check several-files-parallel 0 '61 62 33 34 3A 31 32 0D 0A'$'\n''63 64 36 3A 35' '' -j 2 --recipe "$work/recipe.txt" "$work/r1.txt" "$work/r2.txt"

# A failing file among good ones: named with its step, the others still done, status 1.
printf 'no digits\n' >"$work/r3.txt"
check failing-file-among-good 1 '3 4'$'\n''3 4'$'\n' '' -e upper -e "regex-find '\\d'" "$work/r1.txt" "$work/missing.txt" "$work/r3.txt" "$work/r2.txt"
check failing-file-among-good-parallel 1 '3 4'$'\n''3 4'$'\n' '' -j 3 -e upper -e "regex-find '\\d'" "$work/r1.txt" "$work/missing.txt" "$work/r3.txt" "$work/r2.txt"
holds "failing file named" grep -q "missing.txt: cannot read" "$work/stderr"
holds "failing step named" grep -q "r3.txt: step 2 (regex-find): no match" "$work/stderr"

# -o: the results under the same names, nothing else in the folder.
mkdir -p "$work/in" && printf 'ab\n' >"$work/in/x.txt" && printf 'cd\n' >"$work/in/y.txt"
check folder 0 '' '' -e upper -o "$work/out" "$work/in/x.txt" "$work/in/y.txt"
holds "folder holds the results" test "$(cat "$work/out/x.txt" "$work/out/y.txt")" = "AB"$'\n'"CD"
holds "folder holds nothing else" test "$(ls -A "$work/out" | tr '\n' ' ')" = "x.txt y.txt "
check folder-same-names 2 '' '' -e upper -o "$work/out" "$work/in/x.txt" "$work/r1.txt" "$work/in/../in/x.txt"

# --in-place: each file replaced, nothing else left in the folder; a failing file keeps its text.
cp -r "$work/in" "$work/inplace" && printf 'not text \xff\n' >"$work/inplace/z.txt"
check in-place 1 '' '' -e 'regex-replace [a-z] X' --in-place "$work/inplace/x.txt" "$work/inplace/z.txt" "$work/inplace/y.txt"
holds "in-place names the file that is not text" grep -q "z.txt: not valid UTF-8 (byte offset 9)" "$work/stderr"
holds "in-place rewrote the files" test "$(cat "$work/inplace/x.txt" "$work/inplace/y.txt" "$work/inplace/z.txt")" = "XX"$'\n'"XX"$'\n'"not text "$'\xff'
# What a reporting step gives is no text to put in place of a file.
check in-place-report 2 '' '' -e length --in-place "$work/inplace/x.txt"
holds "in-place leaves nothing else" test "$(ls -A "$work/inplace" | tr '\n' ' ')" = "x.txt y.txt z.txt "

# An unknown step or a bad recipe exits with 2 before anything runs.
check unknown-step 2 '' 'abc' -e upper -e frobnicate --in-place "$work/inplace/x.txt"
holds "unknown step names it" grep -q "unknown operation 'frobnicate'" "$work/stderr"
holds "unknown step changed nothing" test "$(cat "$work/inplace/x.txt")" = "XX"
printf 'upper\nregex-replace x\n' >"$work/bad-recipe.txt"
check bad-recipe 2 '' 'abc' --recipe "$work/bad-recipe.txt"
holds "bad recipe names its line" grep -q "bad-recipe.txt:2: regex-replace takes 2 arguments" "$work/stderr"
check missing-recipe 2 '' 'abc' --recipe "$work/no-such-recipe.txt"

# --from and --to apply to a chain as to one operation: each input decoded, each result encoded,
# in place too; a file that does not decode is named and the others are still done.
same_bytes chain-from-to-gbk "$work/upper.gbk" "$work/in.GBK" -e lower -e upper --from gbk --to gbk
same_bytes chain-from-auto "$work/zh-upper.txt" "$work/in.GBK" --from auto -e upper
mkdir -p "$work/gbk" && cp "$work/in.GBK" "$work/gbk/a.txt" && printf 'ab\x81' >"$work/gbk/b.txt"
check chain-from-in-place 1 '' '' --from gbk --to gbk -e upper --in-place "$work/gbk/a.txt" "$work/gbk/b.txt"
holds "chain in place in GBK" cmp -s "$work/gbk/a.txt" "$work/upper.gbk"
holds "chain names the file that does not decode" grep -q "b.txt is not valid windows-936" "$work/stderr"
holds "chain leaves that file as it was" test "$(xxd -p "$work/gbk/b.txt")" = "6162""81"
check chain-to-latin1-counts 0 'X??Y' 'x中€y' -e upper --to latin1
holds "chain says what latin1 cannot hold" grep -q "2 character(s) cannot be held in ISO-8859-1" "$work/stderr"
check chain-from-number 2 '' 'abc' -e upper --from 2
check chain-from-unknown 2 '' 'abc' -e upper --from klingon

# A chain of streaming steps streams: an endless pipe ends as soon as head has its lines.
holds "endless pipe through a chain" test "$(yes | timeout 10 "$cli" -e upper -e lower | head -n 3 | tr '\n' ' ')" = "y y y "

# --- nothing lost, nothing given away ----------------------------------------------------------
data=$(dirname "$(realpath "$0")")/data
# A UTF-8 file with a stray byte is UTF-8 for detect-encoding and --from auto, as the window takes
# it: U+FFFD for the byte, where it is said on standard error; in place, the original bytes are
# kept beside the file first.
printf '第一行，中文\n第二行 ab\xffcd\n' >"$work/stray.txt"
stray_note='1 invalid UTF-8 sequence(s) became U+FFFD, the first at line 2, column 7 (byte 32)'
"$cli" detect-encoding "$work/stray.txt" "$data/dropped/mixed-gbk-utf8.txt" >"$work/got" 2>"$work/stderr"
status=$?
printf '%s\n' "$work/stray.txt: UTF-8" "$data/dropped/mixed-gbk-utf8.txt: UTF-8" >"$work/want"
holds "detect-encoding: a stray byte or a GBK line leaves UTF-8 UTF-8" test "$status" = 0
holds "detect-encoding names them" cmp -s "$work/got" "$work/want"
holds "detect-encoding says where the stray byte is" grep -qF "stray.txt: $stray_note" "$work/stderr"
holds "detect-encoding says where the GBK line starts" grep -qF \
  "mixed-gbk-utf8.txt: 10 invalid UTF-8 sequence(s) became U+FFFD, the first at line 3, column 1 (byte 83)" "$work/stderr"
printf '第一行，中文\n第二行 AB\xef\xbf\xbdCD\n' >"$work/stray-upper.txt"
same_bytes from-auto-stray-byte "$work/stray-upper.txt" "$work/stray.txt" upper --from auto
holds "from auto says where the stray byte is" grep -qF "standard input: $stray_note" "$work/stderr"
mkdir "$work/keep" && cp "$work/stray.txt" "$work/keep/stray.txt"
check in-place-stray-byte 0 '' '' -e upper --from auto --in-place "$work/keep/stray.txt"
holds "in place with a stray byte: the result" cmp -s "$work/keep/stray.txt" "$work/stray-upper.txt"
holds "in place with a stray byte: the original kept beside" cmp -s "$work/keep/"stray.original-*.txt "$work/stray.txt"
holds "in place with a stray byte: said" grep -q "its original bytes are kept in .*stray.original-" "$work/stderr"

# File names are bytes: a name that is not UTF-8 names its own file (not the UTF-8 one that reads
# alike), and messages show its stray bytes as \xHH.
mkdir "$work/names"
latin1_name=$work/names/caf$'\xe9'.bin
printf 'latin-1 name' >"$latin1_name"
printf 'utf-8 name' >"$work/names/café.bin"
check file-md5-non-utf8-name 0 "MD5：$(printf 'latin-1 name' | md5sum | cut -c1-32)"$'\n\n'"文件名：$work/names/caf\\xE9.bin" \
  '' file-md5 "$latin1_name"
check_error file-md5-missing-non-utf8-name 1 "caf\\xE9-none.bin" '' file-md5 "$work/names/caf"$'\xe9'"-none.bin"
check c-header-non-utf8-name 0 "生成C语言数组头文件 - 成功"$'\n\n'"文件名：$work/names/caf\\xE9.bin.h" '' c-header "$latin1_name"
holds "c-header wrote beside the file of that name" test -f "$latin1_name.h" -a ! -e "$work/names/café.bin.h"
check_error chain-missing-non-utf8-name 1 "caf\\xE9-none.bin: cannot read" '' -e upper "$work/names/caf"$'\xe9'"-none.bin"
check detect-encoding-non-utf8-name 0 "$work/names/caf\\xE9.bin: windows-936"$'\n' '' detect-encoding "$latin1_name"

# -o never writes through a link in the folder nor over an input; a file named twice is done
# once, however many run at once.
mkdir "$work/o" "$work/o/linked"
printf 'abc' >"$work/o/a.txt"
printf 'outside' >"$work/o/outside.txt"
ln -s "$work/o/outside.txt" "$work/o/linked/a.txt"
check out-folder-link 1 '' '' -e upper -o "$work/o/linked" "$work/o/a.txt"
holds "out folder: the link's file is untouched" test "$(cat "$work/o/outside.txt")" = outside
holds "out folder: the link is said" grep -q "symbolic link" "$work/stderr"
check out-folder-is-the-inputs 2 '' '' -e upper -o "$work/o" "$work/o/a.txt"
holds "out folder over the input: said" grep -q "a.txt would be written over itself" "$work/stderr"
(cd "$work/o" && "$cli" -e upper -o . a.txt >/dev/null 2>&1)
holds "out folder . keeps the input" test "$(cat "$work/o/a.txt")" = abc
for jobs in 1 2; do
  printf 'ab' >"$work/o/twice.txt"
  check "in-place-named-twice-j$jobs" 0 '' '' -e ascii-hex --in-place -j "$jobs" "$work/o/twice.txt" "$work/o/../o/twice.txt"
  holds "in place named twice, -j $jobs: done once" test "$(cat "$work/o/twice.txt")" = "61 62"
  holds "in place named twice, -j $jobs: said" grep -q "is the same file as" "$work/stderr"
done

# In place, a file with other names (hard links) says that they keep the old content.
printf 'abc' >"$work/o/linked-one.txt"
ln "$work/o/linked-one.txt" "$work/o/linked-two.txt"
check in-place-hard-link 0 '' '' -e upper --in-place "$work/o/linked-one.txt"
holds "in place hard link: the split said" grep -q "had 1 other name(s) (hard links)" "$work/stderr"
holds "in place hard link: the other name keeps the old content" test "$(cat "$work/o/linked-two.txt")" = abc

# In place, a file keeps its owner, group and mode; a set-user-ID file of another user is never
# given to root (root only: giving files away needs it).
if [[ $(id -u) == 0 ]]; then
  printf 'abc' >"$work/o/setuid.txt"
  chown 65534:65534 "$work/o/setuid.txt" && chmod 4755 "$work/o/setuid.txt"
  check in-place-owner 0 '' '' -e upper --in-place "$work/o/setuid.txt"
  holds "in place keeps owner, group and mode" test "$(stat -c '%u:%g %a' "$work/o/setuid.txt")" = "65534:65534 4755"
  holds "in place keeps owner: the result" test "$(cat "$work/o/setuid.txt")" = ABC
else
  echo "skip in-place-owner: giving a file to another user needs root"
fi

# A file size limit (ulimit -f) fails the write with the reason and leaves no temporary file,
# instead of killing the program with SIGXFSZ half way.
mkdir "$work/limit"
head -c 8192 /dev/zero | tr '\0' 'a' >"$work/limit/big.txt"
(ulimit -f 4; "$cli" -e upper --in-place "$work/limit/big.txt" >"$work/stdout" 2>"$work/stderr")
status=$?
holds "file size limit: exit status 1, not a signal" test "$status" = 1
holds "file size limit: said" grep -q "File too large" "$work/stderr"
holds "file size limit: the file as it was, nothing left beside" test "$(ls -A "$work/limit")" = big.txt -a \
  "$(tr -d a <"$work/limit/big.txt" | wc -c)" = 0

guid=$("$cli" guid </dev/null)
[[ "$guid" =~ ^_[0-9A-F]{8}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{12}_$ ]] && passes=$((passes + 1)) ||
  { echo "FAIL guid: $guid"; failures=$((failures + 1)); }

echo "$passes passed, $failures failed"
((failures == 0))
