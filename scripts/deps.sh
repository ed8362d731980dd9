#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Pebbla need (as root), or names the
# missing ones and fails (as any other user).
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config ccache clang-format
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools qt6-qpa-plugins qt6-svg-dev qt6-websockets-dev qt6-multimedia-dev
  qtkeychain-qt6-dev qcoro-qt6-dev qt6-translations-l10n
  libsqlite3-dev nlohmann-json3-dev libicu-dev libfontconfig-dev
  libgtest-dev libgmock-dev
  xvfb xauth x11-utils dbus gnome-keyring
  fonts-noto-cjk
  ffmpeg
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing Debian packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi

echo "Installing Debian packages: ${missing[*]}"
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
