#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running tabledoc need.
# Does nothing when they are all there already.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config clang-14 clang-format-14 libclang-rt-14-dev
    qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev
    libgtest-dev libbenchmark-dev pxlib-dev libshp-dev
    xvfb xauth xdotool openbox x11-utils imagemagick fonts-dejavu-core
    desktop-file-utils dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
