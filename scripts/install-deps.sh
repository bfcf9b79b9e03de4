#!/usr/bin/env bash
# Installs the Debian packages that OrviTools needs and that are not installed yet.
# Usage: scripts/install-deps.sh [EXTRA_PACKAGE...]
# A second run finds everything present and does nothing (no apt-get call at all).
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build pkg-config clang-format ccache
  # core libraries
  libicu-dev libpcre2-dev uuid-dev
  # window: Qt 6 Widgets, its platform plugins (xcb, offscreen), a font with Chinese glyphs
  qt6-base-dev qt6-qpa-plugins fonts-wqy-microhei
  # tests and benchmarks
  libgtest-dev libbenchmark-dev
  # sanitizer and fuzzing builds
  clang libclang-rt-dev
  # Qt's own dialogs in Chinese; lupdate, which must find the operation table's texts
  qt6-translations-l10n qt6-l10n-tools
  # the manual page; the checks of the desktop entry, the metainfo and the shell completions
  help2man desktop-file-utils appstream zsh fish
  # the other encoding detectors that bench/detect-accuracy.sh measures beside ours, and iconv
  uchardet python3-icu libc-bin
  # the Debian package (scripts/package.sh): dpkg-shlibdeps and its helpers
  dpkg-dev file
  # the packages' check (tests/package_test.sh)
  lintian
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if ((EUID != 0)); then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
