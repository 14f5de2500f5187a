#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need (skipped when all are present).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config
          qtbase5-dev libqt5serialport5-dev libcurl4-openssl-dev libudev-dev
          fonts-wqy-microhei fonts-liberation2 python3 python3-pyftpdlib xvfb xauth)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
