#!/usr/bin/env bash
# The shell completions of orvitools-cli, as the build wrote them from the operation table: every
# operation and option of --help is in each, each parses in its shell, and bash completes
# operations, options, file names and nothing after -- as expected.
# usage: completions_test.sh PATH_TO_ORVITOOLS_CLI COMPLETIONS_DIR
set -u
cli=$(realpath "$1")
dir=$(realpath "$2")
failures=0
passes=0
fail() { printf 'FAIL %s\n' "$*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

help=$("$cli" --help)
mapfile -t operations < <(sed -n '/^Operations:/,$ s/^  \([a-z0-9-]*\).*/\1/p' <<<"$help")
mapfile -t options < <(sed -n '/^Options:/,/^$/ p' <<<"$help" | grep -oE '(^|[ ,])--?[A-Za-z][a-z-]*' | tr -d ' ,')
((${#operations[@]} > 20 && ${#options[@]} >= 5)) && passes=$((passes + 1)) ||
  fail "help parsed to ${#operations[@]} operations, options: ${options[*]}"

for file in orvitools-cli.bash _orvitools-cli orvitools-cli.fish; do
  missing=""
  for word in "${operations[@]}" "${options[@]}"; do
    case $file in
      # zsh and fish spell options apart from their dashes.
      _orvitools-cli) pattern=$word ;;
      orvitools-cli.fish)
        pattern=$word
        [[ $word == --* ]] && pattern="-l ${word#--}"
        [[ $word == -? ]] && pattern="-s ${word#-}" ;;
      *) pattern=$word ;;
    esac
    grep -qF -- "$pattern" "$dir/$file" || missing+=" $word"
  done
  [[ -z $missing ]] && passes=$((passes + 1)) || fail "$file lacks:$missing"
done

bash -n "$dir/orvitools-cli.bash" && passes=$((passes + 1)) || fail "bash cannot parse orvitools-cli.bash"
if command -v zsh >/dev/null; then
  zsh -n "$dir/_orvitools-cli" && passes=$((passes + 1)) || fail "zsh cannot parse _orvitools-cli"
else
  fail "zsh is not installed (scripts/install-deps.sh installs it)"
fi
if command -v fish >/dev/null; then
  fish --no-execute "$dir/orvitools-cli.fish" && passes=$((passes + 1)) || fail "fish cannot parse orvitools-cli.fish"
else
  fail "fish is not installed (scripts/install-deps.sh installs it)"
fi

# bash completes: WORDS... is the command line, the last word the one being completed.
: >"$work/some-file.bin"
mkdir "$work/out-dir"
complete_bash() {
  (
    cd "$work" || exit 1
    # shellcheck disable=SC1091
    source "$dir/orvitools-cli.bash"
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _orvitools_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
  )
}
# NAME WANT WORDS...
expect() {
  local name=$1 want=$2 got
  shift 2
  got=$(complete_bash "$@")
  [[ ${got% } == "$want" ]] && passes=$((passes + 1)) || fail "bash completion $name: '${got% }', want '$want'"
}
expect operation-prefix 'split2 split8' orvitools-cli sp
expect every-operation "$(printf '%s\n' "${operations[@]}" detect-encoding | sort | tr '\n' ' ' | sed 's/ $//')" orvitools-cli ''
expect long-option '--raw' orvitools-cli --ra
expect long-options '--raw --recipe' orvitools-cli --r
expect option-then-operation 'upper' orvitools-cli --raw up
expect from-takes-a-number '' orvitools-cli regex-find x --from ''
expect file-argument 'some-file.bin' orvitools-cli file-md5 so
expect detect-encoding-takes-files 'some-file.bin' orvitools-cli detect-encoding so
# Chains: a step begins with an operation, the operands are files, -o takes a folder.
expect step-operation 'upper' orvitools-cli -e up
expect chain-operands-are-files 'some-file.bin' orvitools-cli -e upper -e lower so
expect recipe-file 'out-dir some-file.bin' orvitools-cli --recipe ''
expect recipe-operands-are-files 'some-file.bin' orvitools-cli --recipe r.txt -j 2 some-f
expect output-folder 'out-dir' orvitools-cli -e upper -o ''
expect jobs-take-a-number '' orvitools-cli -e upper -j ''
expect file-argument-after-options 'some-file.bin' orvitools-cli --raw c-header so
expect no-argument-for-upper '' orvitools-cli upper ''
expect after-double-dash-an-operation 'upper' orvitools-cli -- up
expect after-double-dash-no-option '' orvitools-cli -- --r
# Encoding names are taken in any case, and completed in any case.
expect encoding-lower-case 'UTF-16BE UTF-16LE UTF-8' orvitools-cli ascii-hex --encoding u
expect encoding-upper-case 'Shift_JIS' orvitools-cli ascii-hex --encoding SHI
expect encoding-as-written 'windows-1252 windows-936' orvitools-cli --encoding win

# fish matches completions in any case by itself; it must offer the encodings for a lower-case start.
if command -v fish >/dev/null; then
  got=$(fish --no-config -c "source '$dir/orvitools-cli.fish'; complete -C 'orvitools-cli --encoding u'" | cut -f1 | sort | tr '\n' ' ')
  [[ $got == 'UTF-16BE UTF-16LE UTF-8 ' ]] && passes=$((passes + 1)) || fail "fish encoding completion: '$got'"
fi

echo "$passes passed, $failures failed"
((failures == 0))
