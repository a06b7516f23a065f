#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest.
#   ./test.sh              normal build in build/
#   ./test.sh --sanitize   AddressSanitizer + UndefinedBehaviorSanitizer build in build-sanitize/
# Extra arguments after the options go to ctest (for example -R engine_core).
set -euo pipefail
cd "$(dirname "$0")"

build=build
cmake_args=()
if [[ "${1:-}" == "--sanitize" ]]; then
  shift
  build=build-sanitize
  cmake_args+=(-DQV_SANITIZE=ON)
fi

./tools/install-deps.sh
# Each library includes only the libraries its DEPS name, and the DEPS form no cycle.
python3 ./tools/check-layers.py
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${cmake_args[@]}"
cmake --build "$build"

# The fuzz targets (clang, ASan + UBSan) run over their seeds and briefly beyond, before the
# suite, so that ctest's summary stays the last line. QV_SKIP_FUZZ=1 skips them locally.
if [[ "$build" == build && "${QV_SKIP_FUZZ:-0}" != 1 ]]; then
  mkdir -p build
  if ./tools/run-fuzz.sh > build/fuzz.log 2>&1; then
    grep '^run-fuzz:' build/fuzz.log || true
  else
    tail -n 60 build/fuzz.log
    echo "test.sh: fuzzing failed (full log: build/fuzz.log)" >&2
    exit 1
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# The program itself runs in the smoke tests; the test programs carry the same list built in.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tools/lsan-suppressions.txt}
# Sound tests use SDL's dummy driver; display tests get a private X server below.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# A message box the tests did not expect is logged and answered, never shown: nothing may block.
export QV_MESSAGE_BOX=log

ctest_cmd=(ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@")
if command -v xvfb-run >/dev/null 2>&1; then
  # -a picks a free display number, so parallel runs on one machine do not collide. -noreset:
  # the server would reset whenever its last client left, and a test connecting in that moment
  # had its connection cut under it (killed by SIGPIPE in its first request).
  xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "${ctest_cmd[@]}"
else
  echo "test.sh: xvfb-run not found; display tests will fail" >&2
  "${ctest_cmd[@]}"
fi
