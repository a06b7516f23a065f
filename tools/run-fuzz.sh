#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (ASan + UBSan) in build-fuzz/ and runs each:
# first over its seed corpus, then a bounded run that mutates from there.
#   tools/run-fuzz.sh          every seed once, then 20 s per target (CI)
#   tools/run-fuzz.sh --long   every seed once, then FUZZ_SECONDS per target (default 3600)
#   tools/run-fuzz.sh [--long] <name>   the same for fuzz/<name>_fuzz.cpp alone
# Inputs found on the way are kept in build-fuzz/fuzz-corpus/<name>/ and reused by later runs;
# a crashing input is saved in build-fuzz/fuzz-artifacts/<name>/. Exits non-zero when any target
# crashed, leaked, hit a sanitizer report or timed out.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=20
if [[ "${1:-}" == "--long" ]]; then
  shift
  seconds=${FUZZ_SECONDS:-3600}
fi
only=
if [[ $# -eq 1 && "$1" != -* && -f "fuzz/$1_fuzz.cpp" ]]; then
  only=$1
  shift
fi
if [[ $# -gt 0 ]]; then
  echo "usage: tools/run-fuzz.sh [--long] [name]  (name: one of fuzz/<name>_fuzz.cpp)" >&2
  exit 2
fi

./tools/install-deps.sh
build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQV_FUZZ=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
if [[ -n "$only" ]]; then
  wanted=("${only}_fuzz")
  if [[ -f "fuzz/${only}_seeds.cpp" ]]; then wanted+=("${only}_seeds"); fi
  cmake --build "$build" --target "${wanted[@]}"
else
  cmake --build "$build" --target fuzz_all
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

shopt -s nullglob
targets=("$build"/bin/${only:-*}_fuzz)
if ((${#targets[@]} == 0)); then
  echo "run-fuzz: no fuzz targets were built" >&2
  exit 1
fi

failed=()
for target in "${targets[@]}"; do
  name=$(basename "$target" _fuzz)
  seeds="$build/fuzz-seeds/$name"
  corpus="$build/fuzz-corpus/$name"
  artifacts="$build/fuzz-artifacts/$name/"
  rm -rf "$seeds"
  mkdir -p "$seeds" "$corpus" "$artifacts"
  if [[ -x "$build/bin/${name}_seeds" ]]; then
    "$build/bin/${name}_seeds" "$seeds"
  fi
  echo "run-fuzz: $name: $(ls "$seeds" | wc -l) seeds, then ${seconds} s"
  # -timeout: one input running for more than 10 s counts as a hang.
  if "$target" -runs=0 -timeout=10 -artifact_prefix="$artifacts" "$seeds" &&
     "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$artifacts" "$corpus" "$seeds"; then
    echo "run-fuzz: $name: clean"
  else
    echo "run-fuzz: $name: FAILED (inputs in $artifacts)" >&2
    failed+=("$name")
  fi
done

if ((${#failed[@]} > 0)); then
  echo "run-fuzz: failing targets: ${failed[*]}" >&2
  exit 1
fi
echo "run-fuzz: all ${#targets[@]} targets clean"
