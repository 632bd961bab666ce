#!/usr/bin/env bash
# Installs what building and testing morvel needs on a Debian machine, and
# only what is missing. Run as root (or with sudo available).
set -euo pipefail
cd "$(dirname "$0")/.."

pacchetti=(
  build-essential cmake ninja-build pkg-config clang-format clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libasio-dev nlohmann-json3-dev libbrotli-dev libcurl4-openssl-dev
  libsecret-1-dev libpolkit-gobject-1-dev libgtest-dev libsodium-dev
  xvfb xauth dbus-x11 chromium xclip python3
  dbus gnome-keyring libsecret-tools polkitd curl oathtool
  7zip zbar-tools librsvg2-bin poppler-utils openssl
)

mancanti=()
for p in "${pacchetti[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    mancanti+=("$p")
  fi
done
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  mancanti+=(nodejs npm)
fi

if [ ${#mancanti[@]} -gt 0 ]; then
  echo "Installo: ${mancanti[*]}"
  sudo_=""
  [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  $sudo_ apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_ apt-get install -y -qq --no-install-recommends "${mancanti[@]}"
fi

# npm packages, exactly as locked.
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund
fi
