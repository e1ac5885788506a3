#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (non-interactive).
# Skips apt entirely when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev
  libfreetype-dev
  libluajit-5.1-dev
  libspng-dev libjpeg62-turbo-dev libturbojpeg0-dev zlib1g-dev
  clang-14 libclang-rt-14-dev
  fonts-dejavu-core fonts-comic-neue
  libfontconfig1-dev python3-fonttools
  fonts-noto-color-emoji libfreetype-dev unicode-data
  fonts-dkg-handwriting fonts-breip fonts-femkeklaver fonts-humor-sans fonts-kristi fonts-dancingscript
  fonts-bwht fonts-cabinsketch fonts-kaushanscript fonts-leckerli-one
  locales
  qtbase5-dev fonts-dotgothic16 fonts-3270
  fonts-noto-cjk
  openssl python3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The scene reader's tests also read numbers under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "de_DE.UTF-8 not generated; that test variant is skipped"
fi
