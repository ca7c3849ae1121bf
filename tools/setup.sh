#!/usr/bin/env bash
# Installs every Debian package the helper, its tests and its headless desktop need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

# What building, the unit tier and packaging need; tools/release-chroot.sh installs the same list
# into each release's chroot, so only names every Debian release since 12 has belong here.
build_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  nlohmann-json3-dev libutf8proc-dev
  libxcb1-dev libxcb-xtest0-dev libxcb-xfixes0-dev libxcb-xkb-dev libxcb-res0-dev
  libxkbcommon-dev libxkbcommon-x11-dev
  libwayland-dev wayland-protocols plasma-wayland-protocols
  libatspi2.0-dev libglib2.0-dev
  libpulse-dev libsoxr-dev libvo-aacenc-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dpkg-dev fakeroot file lintian
)
# The host's own tools: clang for the style check and the fuzzers, debootstrap for the release chroots.
tool_packages=(clang libclang-rt-14-dev clang-format-14 clang-tidy-14 debootstrap)
session_packages=(
  xvfb x11-xserver-utils x11-utils xdotool xclip openbox dbus at-spi2-core gir1.2-atspi-2.0
  xterm lxterminal chromium python3-gi python3-jsonschema gir1.2-gtk-3.0 pulseaudio pulseaudio-utils espeak-ng sox mpv mpv-mpris playerctl
  pipewire pipewire-bin pipewire-pulse wireplumber
  trayer imagemagick ffmpeg procps pocketsphinx pocketsphinx-en-us xcompmgr
  sway wtype grim wl-clipboard wayland-utils foot python3-pyqt6 qt6-wayland
  kwin-wayland libkf5service-bin kde-cli-tools libkf5globalaccel-bin gir1.2-gdkpixbuf-2.0 mutter xdg-dbus-proxy
)

if [ "${1-}" = --list-build-packages ]; then
  printf '%s\n' "${build_packages[@]}"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${build_packages[@]}" "${tool_packages[@]}" \
  "${session_packages[@]}"
