#!/usr/bin/env bash
# Installs the Debian packages of one set: `client`, what the run command
# builds and runs the release client with, or `all` (the default), that and
# what the tests, benchmarks and fuzz targets need besides. Idempotent: when
# every package of the set is installed, apt is not touched, so a run needs
# no network. `--print` lists the set, one package a line, and installs
# nothing (test `build.install_sets` holds the client's set to what the
# release configure asks for).
#
#   bash tools/install-deps.sh [client|all] [--print]
set -euo pipefail

set_name=all
print=0
for arg in "$@"; do
  case "$arg" in
    client|all) set_name=$arg ;;
    --print) print=1 ;;
    *) echo "install-deps: unknown argument $arg (usage: install-deps.sh [client|all] [--print])" >&2; exit 2 ;;
  esac
done

client_packages=(
  # toolchain (lld links faster where it is there; the bindings' generator
  # runs under python3)
  build-essential cmake ninja-build pkg-config ccache python3 lld
  # script engine, physics, storage, network
  libmozjs-102-dev libchipmunk-dev libsqlcipher-dev
  libcurl4-openssl-dev libwebsockets-dev libssl-dev
  # readers
  libtinyxml2-dev rapidjson-dev libminizip-dev uthash-dev zlib1g-dev
  # images and text
  libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev
  libfreetype-dev libfontconfig-dev libicu-dev fonts-dejavu-core fonts-droid-fallback
  # text shaping: the fonts' kerning
  libharfbuzz-dev
  # window, input, GL
  libsdl2-dev libegl-dev libgles-dev libgl1-mesa-dri libegl-mesa0
  # audio
  libopenal-dev libsndfile1-dev
  # the media decoder module (AAC sound, movies), loaded at first use
  libavformat-dev libavcodec-dev libswresample-dev libswscale-dev libavutil-dev
  # the web view module, loaded at first use
  libwebkit2gtk-4.1-dev libgtk-3-dev
  # desktop notifications over the session bus
  libdbus-1-dev
)

test_packages=(
  git clang-format
  # encrypted database fixtures
  sqlcipher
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
  # the label tests measure kerned text with Debian's Pillow over Raqm
  python3-pil libraqm0
  # the web-server cases serve a studio's files with Debian's nginx, started by each case
  nginx
  # the text tests draw marks placed by a Devanagari and a Thai font
  fonts-lohit-deva fonts-tlwg-loma-ttf
  # the desktop-fonts case makes a font (fontTools) and asks fc-match what a desktop picks
  python3-fonttools fontconfig
)

packages=("${client_packages[@]}")
if [ "$set_name" = all ]; then
  packages+=("${test_packages[@]}")
fi

if ((print)); then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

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
if [ "$set_name" = all ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  if [ -f /etc/locale.gen ] && ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen; then
    echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
