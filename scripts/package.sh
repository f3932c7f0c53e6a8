#!/usr/bin/env bash
# Builds the Debian package: a release build installed under /usr and packed by CPack, with the
# dependencies dpkg-shlibdeps finds. Usage: scripts/package.sh [BUILD_DIR [OUT_DIR]]
# (default build-package and the current folder); prints the package's path.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh package

build=${1:-build-package}
out=$(realpath -m "${2:-.}")
mkdir -p "$out"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr "${launcher[@]}" >/dev/null
cmake --build "$build" -j "${DORVALE_JOBS:-$(nproc)}"
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
rm -rf "$out/_CPack_Packages"
ls "$out"/dorvale_*.deb
