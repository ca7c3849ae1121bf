#!/usr/bin/env bash
# Builds the tree, runs its unit, protocol and package tests and makes its Debian package inside a
# chroot of each Debian release named, so that the package names that release's libraries; then
# installs the package with apt into a clean chroot of the same release and starts it there.
#
#   bash tools/release-chroot.sh trixie forky     # Debian 13 and Debian testing
#
# Each release's chroots are made from Debian's packages with debootstrap and kept between runs in
# $DICTATION_CHROOT_CACHE (/var/cache/dictation-helper/chroots): a minbase one, which the package is
# installed into, and one with the build's packages, made anew whenever that list changes. Both are
# used through overlays and so stay as they were made. The build lands in build/<release>/ of the
# tree, its package in build/<release>/package/. Needs root.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
tree=$PWD
cache=${DICTATION_CHROOT_CACHE:-/var/cache/dictation-helper/chroots}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
# The unit tier reads its files with ffmpeg and makes its speech with espeak-ng; the protocol tier
# checks each message against its schema.
unit_packages=(ffmpeg espeak-ng python3 python3-jsonschema)

fail() {
  echo "release-chroot: $*" >&2
  exit 1
}

# The mirror this machine's apt already uses, so that a chroot is made from the same place.
mirror() {
  local uri
  uri=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n1)
  [ -n "$uri" ] || uri=$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' \
    /etc/apt/sources.list 2>/dev/null | head -n1)
  [ -n "$uri" ] || fail "no Debian mirror in /etc/apt/sources.list.d/debian.sources or /etc/apt/sources.list"
  echo "$uri"
}

# Everything from here on runs in a mount and process namespace of its own, so that whatever fails
# or however the run is stopped, no mount outlives it (the kernel drops them with the namespace) and
# no process either (the namespace's first process takes all the others with it, and --kill-child
# takes that one when unshare dies). unshare ignores SIGTERM and SIGINT, so a stop of this script
# is passed on as SIGKILL, and its death by any means too, through the parent-death signal. The
# overlays' writes go to a tmpfs that goes with the namespace.
if [ "${DICTATION_CHROOT_NAMESPACE-}" != "$$" ]; then
  [ "$(id -u)" -eq 0 ] || fail "needs root: it makes chroots and mounts inside them"
  [ $# -gt 0 ] || fail "name the releases, e.g. trixie forky"
  command -v debootstrap >/dev/null || fail "debootstrap is missing: bash tools/setup.sh installs it"
  # shellcheck disable=SC2016 # the inner shell expands them
  setpriv --pdeathsig KILL unshare --mount --pid --fork --propagation private --kill-child \
    bash -c 'export DICTATION_CHROOT_NAMESPACE=$$; exec bash "$0" "$@"' "$0" "$@" &
  namespace=$!
  trap 'kill -KILL "$namespace"; wait "$namespace"; exit 143' TERM INT HUP
  wait "$namespace"
  exit
fi
work=$cache/run
mkdir -p "$work"
mount -t tmpfs -o mode=700 run "$work"
jobs=$(nproc)

# Runs a command in a chroot as a session would see it: proc, a read-only sys, the host's devices,
# a private /dev/shm and /tmp, and a clean environment.
in_chroot() {
  local root=$1
  shift
  # Chained, since a caller that keeps the status turns errexit off in here.
  mount -t proc proc "$root/proc" &&
    mount -o bind,ro /sys "$root/sys" &&
    mount -o bind /dev "$root/dev" &&
    mount -o bind /dev/pts "$root/dev/pts" &&
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm" &&
    mount -t tmpfs -o mode=1777 tmp "$root/tmp" || return
  local status=0
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@" || status=$?
  umount "$root/tmp" "$root/dev/shm" "$root/dev/pts" "$root/dev" "$root/sys" "$root/proc"
  return "$status"
}

# A throwaway view of a cached chroot: writes land in the run's work directory.
overlay() {
  local lower=$1 name=$2
  mkdir -p "$work/$name/upper" "$work/$name/work" "$work/$name/root"
  mount -t overlay overlay -o "lowerdir=$lower,upperdir=$work/$name/upper,workdir=$work/$name/work" "$work/$name/root"
  echo "$work/$name/root"
}

# The release's minbase chroot, made once. Services never start inside, and
# the downloaded packages are kept in one directory of the release's that every chroot of it shares.
minbase() {
  local release=$1 root=$cache/$1/minbase
  if [ ! -e "$root/.complete" ]; then
    echo "release-chroot: making the $release minbase chroot" >&2
    rm -rf "$root" "$root.new"
    local uri script=()
    uri=$(mirror)
    [ -e "/usr/share/debootstrap/scripts/$release" ] || script=(/usr/share/debootstrap/scripts/sid)
    debootstrap --variant=minbase --keyring="$keyring" "$release" "$root.new" "$uri" "${script[@]}" >&2
    printf '#!/bin/sh\nexit 101\n' >"$root.new/usr/sbin/policy-rc.d"
    chmod 755 "$root.new/usr/sbin/policy-rc.d"
    # Testing's Release file may be served past its Valid-Until; only apt inside this chroot is told.
    if [ "${script[*]}" != "" ]; then
      echo 'Acquire::Check-Valid-Until "false";' >"$root.new/etc/apt/apt.conf.d/50valid-until"
    fi
    rm -f "$root.new"/var/cache/apt/archives/*.deb
    in_chroot "$root.new" apt-get update -q >&2
    touch "$root.new/.complete"
    mv "$root.new" "$root"
  fi
  echo "$root"
}

# The release's chroot with the build's packages, named by a hash of their list: a changed list
# makes a new one, and the old ones of that release go. Its package lists are read anew first, as
# they are before each install, since the mirror moves on while a chroot is kept.
build_chroot() {
  local release=$1 base
  base=$(minbase "$release")
  local packages
  packages=$( (bash tools/setup.sh --list-build-packages; printf '%s\n' "${unit_packages[@]}") | sort -u)
  local key
  key=$(echo "$packages" | sha256sum | cut -c1-16)
  local root=$cache/$release/build-$key
  if [ ! -e "$root/.complete" ]; then
    echo "release-chroot: making the $release build chroot ($key)" >&2
    rm -rf "$cache/$release"/build-*
    cp -a "$base" "$root.new"
    rm "$root.new/.complete"
    mount -o bind "$(debs "$release")" "$root.new/var/cache/apt/archives"
    in_chroot "$root.new" apt-get update -q >&2
    # shellcheck disable=SC2086
    in_chroot "$root.new" apt-get install -y -q --no-install-recommends $packages >&2
    umount "$root.new/var/cache/apt/archives"
    touch "$root.new/.complete"
    mv "$root.new" "$root"
  fi
  echo "$root"
}

debs() {
  mkdir -p "$cache/$1/debs/partial"
  echo "$cache/$1/debs"
}

build() {
  local release=$1 lower root
  lower=$(build_chroot "$release")
  root=$(overlay "$lower" "$release-build")
  mkdir -p "$root/src"
  mount -o bind "$tree" "$root/src"
  echo "release-chroot: building in $release" >&2
  rm -f "$tree/build/$release/package"/*.deb  # the package tests make the one of this version
  local status=0
  in_chroot "$root" bash -euc "
    cd /src
    cmake --preset dev -B build/$release >/dev/null
    cmake --build build/$release -j $jobs
    ctest --test-dir build/$release -j $jobs --timeout 600 --output-on-failure -L 'unit|protocol|package' -LE e2e" ||
    status=$?
  # The build is the tree owner's, as one made outside would be, though root made it.
  chown -R --reference="$tree" "$tree/build"
  umount "$root/src"
  return "$status"
}

# The package as a user installs it: apt into a chroot that holds nothing but the release's minbase,
# pulling in what its Depends name; then the binary answers --version there.
install_package() {
  local release=$1 deb lower root
  deb=$(find "$tree/build/$release/package" -maxdepth 1 -name 'dictation-helper_*.deb')
  if [ -z "$deb" ] || [ "$(echo "$deb" | wc -l)" -ne 1 ]; then
    fail "$release: not one package in build/$release/package"
  fi
  lower=$(minbase "$release")
  root=$(overlay "$lower" "$release-install")
  mkdir -p "$root/package"
  mount -o bind,ro "$(dirname "$deb")" "$root/package"
  mount -o bind "$(debs "$release")" "$root/var/cache/apt/archives"
  echo "release-chroot: installing $(basename "$deb") into a clean $release chroot" >&2
  in_chroot "$root" apt-get update -q >&2
  in_chroot "$root" apt-get install -y -q --no-install-recommends "/package/$(basename "$deb")" >&2
  local answer expected
  answer=$(in_chroot "$root" dictation-helper --version)
  expected="dictation-helper $(dpkg-deb -f "$deb" Version | sed 's/-[^-]*$//')"
  [ "$answer" = "$expected" ] || fail "$release: the installed helper answers \"$answer\", not \"$expected\""
  echo "release-chroot: $release: $(basename "$deb") installs and answers \"$answer\""
  dpkg-deb -f "$deb" Depends | tr -d '\n' | sed 's/^/release-chroot:   Depends: /;s/$/\n/'
  umount "$root/var/cache/apt/archives" "$root/package"
}

for release in "$@"; do
  started=$SECONDS
  # One run at a time makes or replaces a release's chroots, or uses them.
  mkdir -p "$cache/$release"
  exec {lock}>"$cache/$release/lock"
  flock "$lock"
  build "$release"
  install_package "$release"
  echo "release-chroot: $release took $((SECONDS - started)) s"
  exec {lock}>&-
done
