#!/usr/bin/env bash
# Installs every Debian package the project builds, runs and tests with.
# Idempotent: when every package is already installed, apt is not touched,
# so a run needs no network.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache python3 git clang-format lld
  # script engine, physics, storage, network
  libmozjs-102-dev libchipmunk-dev libsqlcipher-dev sqlcipher
  libcurl4-openssl-dev libwebsockets-dev libssl-dev
  # readers
  libtinyxml2-dev rapidjson-dev libminizip-dev uthash-dev zlib1g-dev
  # images and text
  libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev
  libfreetype-dev libfontconfig-dev libicu-dev fonts-dejavu-core fonts-droid-fallback
  # window, input, GL
  libsdl2-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  # audio
  libopenal-dev libsndfile1-dev
  # the media decoder module (AAC sound, movies), loaded at first use
  libavformat-dev libavcodec-dev libswresample-dev libswscale-dev libavutil-dev
  # the web view module, loaded at first use
  libwebkit2gtk-4.1-dev
  # desktop notifications over the session bus
  libdbus-1-dev
  # tests
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the media tests make their AAC and movie fixtures with Debian's ffmpeg
  ffmpeg
  zip unzip xvfb xauth xdotool x11-utils openssl locales imagemagick
  # the WebSocket tests' peer runs under Debian's python3 with this module
  python3-websockets
  # the notification tests: a session bus of their own (dbus-run-session) and
  # a notification server on it under python3
  dbus python3-dbus python3-gi
  clang libclang-rt-14-dev
  # tmxrasterizer: the tile-map render tests compare with its pictures
  tiled
  # the boot-error window tests read the panel's text back by OCR
  tesseract-ocr tesseract-ocr-eng
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The number-parsing tests need a comma-decimal locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  if [ -f /etc/locale.gen ] && ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
