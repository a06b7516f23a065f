#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: a package already
# installed is left alone, and apt is not touched at all when nothing is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # the layer check (tools/check-layers.py)
  python3
  # libraries the engine calls
  liblua5.1-0-dev libboost-dev libtinyxml-dev zlib1g-dev libpng-dev libjpeg-dev
  libogg-dev libvorbis-dev libtheora-dev libcurl4-openssl-dev
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri
  # the sound kit's MP3 and M4A (AAC) decoders; FFmpeg's encoders (its LAME MP3 and its own AAC)
  # also write the tests' and the demo's files
  libmpg123-dev libavformat-dev libavcodec-dev libavutil-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth
  # the display tests' pointer and keys, sent through the X server (XTest)
  libxtst-dev
  # fuzz targets (tools/run-fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: not root and no sudo; install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
