#!/usr/bin/env bash
# Installs the Debian packages the build, the program, the tests and the bench need (attr gives
# the bench setfattr, its peer for writing creation dates; the private headers give the tests
# key events with a window system's timestamps).
set -euo pipefail
pkgs=(cmake ninja-build g++ qt6-base-dev qt6-base-private-dev qt6-base-dev-tools libgl-dev
      famfamfam-silk shared-mime-info desktop-file-utils libglib2.0-bin tzdata xdg-utils
      fonts-dejavu-core attr)
# A caller may name other packages instead (CI's sanitizer and fuzz build asks for clang).
[ $# -gt 0 ] && pkgs=("$@")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get install -y ${missing[*]}" >&2
  exit 1
fi
