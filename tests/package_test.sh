#!/usr/bin/env bash
# The two Debian packages as scripts/package.sh builds them: what each depends on (no Qt for the
# command line; the window on the command line of the same version and on a Chinese font), what
# each holds (programs, manual pages, completions, licence, changelog), lintian without an error
# or a warning, and the hardening of both programs in readelf (PIE, relro, bind now, the stack
# protector, fortified calls). Skipped, with the reason, where the Debian tools are missing.
# usage: tests/package_test.sh   (BUILD_DIR names the Release folder, build-release by default)
set -u
cd "$(dirname "$0")/.."
for tool in dpkg-deb dpkg-buildflags dpkg-shlibdeps lintian readelf cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "package test skipped: $tool is not installed (a Debian system with dpkg-dev and lintian has it)"
    exit 0
  fi
done
failures=0
passes=0
fail() { printf 'FAIL %s\n' "$*"; failures=$((failures + 1)); }
check() { # NAME CONDITION...
  local name=$1
  shift
  if "$@"; then passes=$((passes + 1)); else fail "$name"; fi
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
started=$SECONDS

build_dir=${BUILD_DIR:-build-release}
if ! BUILD_DIR=$build_dir scripts/package.sh >"$work/package.log" 2>&1; then
  tail -n 40 "$work/package.log"
  echo "FAIL scripts/package.sh"
  exit 1
fi
version=$(sed -n 's/^project(OrviTools VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
cli_deb=$build_dir/orvitools-cli_${version}_$arch.deb
window_deb=$build_dir/orvitools_${version}_$arch.deb
check "packages $cli_deb and $window_deb" test -s "$cli_deb" -a -s "$window_deb"

# The control data.
field() { dpkg-deb -f "$1" "$2"; }
has() { [[ $1 == *"$2"* ]]; }
lacks() { [[ $1 != *"$2"* ]]; }
cli_depends=$(field "$cli_deb" Depends)
window_depends=$(field "$window_deb" Depends)
check "orvitools-cli depends on ICU, PCRE2 and the C++ runtime: $cli_depends" \
  eval 'has "$cli_depends" libicu && has "$cli_depends" libpcre2-16 && has "$cli_depends" libstdc++6'
check "orvitools-cli depends on no Qt and no font: $cli_depends" \
  eval 'lacks "${cli_depends,,}" qt && lacks "$cli_depends" fonts-'
check "orvitools depends on orvitools-cli of its version: $window_depends" \
  has "$window_depends" "orvitools-cli (= $version)"
check "orvitools depends on a Chinese font: $window_depends" \
  has "$window_depends" 'fonts-wqy-microhei | fonts-noto-cjk | fonts-wqy-zenhei'
check "orvitools depends on Qt Widgets and not on qt6-qpa-plugins: $window_depends" \
  eval 'has "$window_depends" libqt6widgets6 && lacks "$window_depends" qt6-qpa-plugins'
check "orvitools recommends qt6-wayland: $(field "$window_deb" Recommends)" \
  has "$(field "$window_deb" Recommends)" qt6-wayland
for deb in "$cli_deb" "$window_deb"; do
  long_lines=$(field "$deb" Description | awk 'length > 80')
  check "$(basename "$deb"): description lines of at most 80 columns: $long_lines" test -z "$long_lines"
done

# The files.
contents() { dpkg-deb -c "$1" | awk '{print $6}' | sed 's|^\./|/|'; }
cli_files=$(contents "$cli_deb")
window_files=$(contents "$window_deb")
for file in /usr/bin/orvitools-cli /usr/share/man/man1/orvitools-cli.1.gz \
  /usr/share/bash-completion/completions/orvitools-cli /usr/share/zsh/vendor-completions/_orvitools-cli \
  /usr/share/fish/vendor_completions.d/orvitools-cli.fish /usr/share/doc/orvitools-cli/copyright \
  /usr/share/doc/orvitools-cli/changelog.gz; do
  check "orvitools-cli holds $file" grep -qx -- "$file" <<<"$cli_files"
done
for file in /usr/bin/orvitools /usr/share/man/man1/orvitools.1.gz \
  /usr/share/applications/org.orvitools.OrviTools.desktop /usr/share/metainfo/org.orvitools.OrviTools.metainfo.xml \
  /usr/share/doc/orvitools/copyright /usr/share/doc/orvitools/changelog.gz; do
  check "orvitools holds $file" grep -qx -- "$file" <<<"$window_files"
done
check "each program in one package only" \
  eval '! grep -qx /usr/bin/orvitools <<<"$cli_files" && ! grep -qx /usr/bin/orvitools-cli <<<"$window_files"'

dpkg-deb -x "$cli_deb" "$work/root"
dpkg-deb -x "$window_deb" "$work/root"
for section in 'EXIT STATUS' EXAMPLES FILES 'SEE ALSO'; do
  for page in orvitools-cli orvitools; do
    check "$page(1) has the section $section" \
      eval "zcat '$work/root/usr/share/man/man1/$page.1.gz' | grep -Eq '^\\.SH \"?$section\"?\$'"
  done
done

# Hardening, as readelf shows it in both programs.
for program in orvitools-cli orvitools; do
  binary=$work/root/usr/bin/$program
  check "$program is position-independent" eval "readelf -h '$binary' | grep -q 'Type:.*DYN'"
  check "$program has relro" eval "readelf -lW '$binary' | grep -q GNU_RELRO"
  check "$program binds now" eval "readelf -d '$binary' | grep -Eq 'BIND_NOW|FLAGS_1.*NOW'"
  check "$program has the stack protector" eval "readelf --dyn-syms -W '$binary' | grep -q __stack_chk_fail"
  check "$program has fortified calls" eval "readelf --dyn-syms -W '$binary' | grep -Eq '__[a-z]+_chk(@|$)'"
done

# lintian, pedantic, with every remark shown: errors and warnings fail.
lintian --pedantic -E -I --tag-display-limit 0 "$cli_deb" "$window_deb" >"$work/lintian" 2>&1
cat "$work/lintian"
bad=$(grep -E '^[EW]: ' "$work/lintian")
check "lintian without errors or warnings" test -z "$bad"

echo "package test: $passes passed, $failures failed, $((SECONDS - started)) s"
((failures == 0))
