#!/usr/bin/env bash
# The Lua sprite workload (bench/lua-sprites): SPRITES moving sprites, moved by a script on every
# frame, for FRAMES frames; prints "boutique sprites=N frames=F seconds=S fps=X".
#   bench/run-lua-sprites.sh                      10,000 sprites, 600 frames, program in build/
#   SPRITES=1000 FRAMES=300 bench/run-lua-sprites.sh
#   BUILD=build-mine bench/run-lua-sprites.sh     the program of another build folder
# Without a display it runs under its own Xvfb (1280 x 1024 x 24). The machine's load shows in
# the rate: compare runs made one after the other, several times.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_program

# The data folder: the workload's scripts, its generated tile and the engine's scripts.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$root/bench/lua-sprites/script" "$work/"
python3 "$root/bench/lua-sprites/make_tile.py" "$work"
mkdir -p "$work/engine"
cp "$root"/data/engine/*.lua "$work/engine/"

result="$work/result.txt"
run=(env SPRITES="${SPRITES:-10000}" FRAMES="${FRAMES:-600}" ACCEPT_OUT="$result" "$program")
status=0
(cd "$work" && bench_on_display "${run[@]}") > "$work/program.log" 2>&1 || status=$?
if [[ ! -s "$result" ]] || ! grep -q '^boutique sprites=' "$result"; then
  echo "run-lua-sprites.sh: no result (exit status $status); the program's last lines:" >&2
  tail -n 20 "$work/program.log" >&2
  [[ -s "$result" ]] && cat "$result" >&2
  exit 1
fi
cat "$result"
