#!/usr/bin/env bash
# Installs what is missing, builds, and starts the game on the demo data in data/.
set -euo pipefail
cd "$(dirname "$0")"

./tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Only the program and its generated data: ./test.sh builds the tests, benches and fuzz seeds.
cmake --build build --target play

if [[ ! -x build/bin/boutique ]]; then
  echo "run.sh: the build is complete, but no program exists yet (only the engine libraries and their tests)."
  exit 0
fi
cd data
exec ../build/bin/boutique "$@"
