#!/usr/bin/env bash
# Builds the two Debian packages from one Release build with Debian's hardening flags (folder
# build-release/, BUILD_DIR overrides it): orvitools-cli_VERSION_ARCH.deb, the command line without
# Qt, and orvitools_VERSION_ARCH.deb, the window, which depends on it. Prints their control data
# and file lists, then the packages' paths.
# Usage: scripts/package.sh   (the packages land in the build folder)
# Install them with: sudo apt install ./build-release/orvitools*.deb
# (orvitools-cli alone: sudo apt install ./build-release/orvitools-cli_*.deb)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=${BUILD_DIR:-build-release}
# Debian's build flags with every hardening feature: fortified calls, the stack protector and
# stack-clash protection, relro with bind now; PIE is the compiler's default.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxx_flags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
linker_flags=$(dpkg-buildflags --get LDFLAGS)
# Only what the packages hold is built: no tests, no benchmarks. CPack's install step would
# otherwise build every target first.
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DORVITOOLS_BUILD_BENCH=OFF \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_EXE_LINKER_FLAGS="$linker_flags"
cmake --build "$build_dir" --target orvitools orvitools-cli orvitools_cli_completions orvitools_cli_man_page \
  orvitools_man_page orvitools_debian_changelog
rm -f "$build_dir"/orvitools*.deb
(cd "$build_dir" && cpack -G DEB)

packages=("$build_dir"/orvitools-cli_*.deb "$build_dir"/orvitools_*.deb)
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
for package in "${packages[@]}"; do
  dpkg-deb -I "$package"
  dpkg-deb -c "$package"
  # No installed binary may carry a RUNPATH or RPATH: they use the system's libraries.
  dpkg-deb -x "$package" "$unpacked"
done
for binary in "$unpacked"/usr/bin/*; do
  if readelf -d "$binary" | grep -Eq '\((RUNPATH|RPATH)\)'; then
    echo "package.sh: $binary carries a RUNPATH" >&2
    exit 1
  fi
done
printf '%s\n' "${packages[@]}"
