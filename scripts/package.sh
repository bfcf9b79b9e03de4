#!/usr/bin/env bash
# Builds the Debian package orvitools_VERSION_ARCH.deb from a Release build (folder build-release/,
# BUILD_DIR overrides it) and prints its control data and file list.
# Usage: scripts/package.sh   (the package lands in the build folder)
# Install it with: sudo apt install ./build-release/orvitools_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=${BUILD_DIR:-build-release}
# Only what the package holds is built: no tests, no benchmarks. CPack's install step would
# otherwise build every target first.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVITOOLS_BUILD_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$build_dir" --target orvitools orvitools-cli orvitools_cli_completions orvitools_cli_man_page
rm -f "$build_dir"/orvitools_*.deb
(cd "$build_dir" && cpack -G DEB)

package=$(ls "$build_dir"/orvitools_*.deb)
dpkg-deb -I "$package"
dpkg-deb -c "$package"
# No installed binary may carry a RUNPATH or RPATH: they use the system's libraries.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$package" "$unpacked"
for binary in "$unpacked"/usr/bin/*; do
  if readelf -d "$binary" | grep -Eq '\((RUNPATH|RPATH)\)'; then
    echo "package.sh: $binary carries a RUNPATH" >&2
    exit 1
  fi
done
echo "$package"
