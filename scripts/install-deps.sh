#!/usr/bin/env bash
# Installs the Debian packages Dorvale needs, only those that are missing.
# Usage: scripts/install-deps.sh build|test|bench|package
set -euo pipefail

build_packages=(cmake ninja-build g++ pkg-config xz-utils qt6-base-dev libboost-locale-dev gettext libblkid-dev
                qt6-translations-l10n libglib2.0-dev libzstd-dev)
test_packages=(libgtest-dev python3 ntfs-3g sleuthkit clang libclang-rt-14-dev fuse3 libfuse3-dev ncdu gdu xvfb xauth openbox weston qt6-wayland imagemagick shared-mime-info
               xdg-utils libglib2.0-bin dpkg-dev file desktop-file-utils appstream man-db fonts-dejavu-core)
package_packages=(dpkg-dev file)
bench_packages=(hyperfine time libbenchmark-dev linux-source-6.1 ncdu gdu)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  test) wanted+=("${test_packages[@]}") ;;
  bench) wanted+=("${bench_packages[@]}") ;;
  package) wanted+=("${package_packages[@]}") ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
