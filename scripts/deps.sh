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
  libcairo2-dev
  libspng-dev libjpeg62-turbo-dev libturbojpeg0-dev zlib1g-dev
  clang-14 libclang-rt-14-dev
  fonts-dejavu-core fonts-comic-neue fonts-comfortaa fonts-vollkorn
  libfontconfig1-dev python3-fonttools
  fonts-noto-color-emoji libfreetype-dev unicode-data
  fonts-dkg-handwriting fonts-breip fonts-femkeklaver fonts-humor-sans fonts-kristi fonts-dancingscript
  fonts-bwht fonts-cabinsketch fonts-kaushanscript fonts-leckerli-one
  locales
  qtbase5-dev fonts-dotgothic16 fonts-3270
  fonts-noto-cjk
  openssl python3
)

# Another apt or dpkg (an unattended upgrade, a second terminal) holds the
# package manager's locks for a while: wait for it, up to five minutes, and
# say so, rather than fail with apt's lock error.
lock_wait=300
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock)

# True while some process holds one of apt's locks (they are fcntl locks, so
# /proc/locks lists them by device and inode).
apt_busy() {
  local f inode
  for f in "${apt_locks[@]}"; do
    inode=$(stat -c %i "$f" 2>/dev/null) || continue
    if awk -v inode="$inode" '{ n = split($(NF - 2), id, ":"); if (n == 3 && id[3] == inode) found = 1 }
                              END { exit !found }' /proc/locks 2>/dev/null; then
      return 0
    fi
  done
  return 1
}

apt_get() {
  local waited=0
  if apt_busy; then
    echo "waiting for the package manager… (another apt or dpkg is running; up to $((lock_wait / 60)) minutes)"
    while apt_busy && [ "$waited" -lt "$lock_wait" ]; do
      sleep 2
      waited=$((waited + 2))
    done
  fi
  # apt's own wait covers a lock taken between the check and the call.
  if ! $SUDO apt-get -o DPkg::Lock::Timeout=$((lock_wait - waited > 30 ? lock_wait - waited : 30)) "$@"; then
    if apt_busy; then
      echo "the package manager is still busy after $((lock_wait / 60)) minutes; run this again when it is done" >&2
    fi
    return 1
  fi
}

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
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The scene reader's tests also read numbers under a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" != "0" ]; then SUDO="sudo"; fi
  $SUDO localedef -i de_DE -f UTF-8 de_DE.UTF-8 || echo "de_DE.UTF-8 not generated; that test variant is skipped"
fi
