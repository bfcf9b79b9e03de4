#!/usr/bin/env bash
# orvitools-cli end to end: results, line breaks, UTF-8 and exit codes.
# usage: cli_test.sh PATH_TO_ORVITOOLS_CLI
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
check float-bytes 0 '0000803F' '1' float-bytes
check char-array 0 'char __str_Array_Varnolite[] = "ab\r\n"'$'\n'$'\t''"cd"'$'\n'';' 'ab'$'\n''cd' char-array
length_message=$(printf '\n字符数（换行符为 \\r\\n 2字符）：\n\t　十进制：0\t\n\t十六进制：0x0\t\n\t　八进制：00\t\n\n字节长度（换行符为 \\r\\n 2字节）：\n\t　十进制：0\t\n\t十六进制：0x0\t\n\t　八进制：00\t\n'; printf x)
check length-on-empty 0 "${length_message%x}" '' length
check invalid-utf8 1 '' $'\xff' upper
check unknown-operation 2 '' '' frobnicate
check missing-argument 2 '' '' regex-replace 'x'
check no-operation 2 '' ''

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
guid=$("$cli" guid </dev/null)
[[ "$guid" =~ ^_[0-9A-F]{8}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{12}_$ ]] && passes=$((passes + 1)) ||
  { echo "FAIL guid: $guid"; failures=$((failures + 1)); }

echo "$passes passed, $failures failed"
((failures == 0))
