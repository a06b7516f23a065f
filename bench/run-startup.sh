#!/usr/bin/env bash
# Start-up to a working renderer, side by side with the peer engine (Debian package `love`, on
# this machine for measuring only): our program with the data folder bench/startup, whose list
# quits as soon as its renderer is up, against `love` with a main.lua whose love.load quits.
# hyperfine times each whole process, RUNS runs each (default 20), one run of each in turn,
# all on one virtual display; prints each side's mean and median and their ratios.
#   bench/run-startup.sh                      program in build/
#   BUILD=build-mine RUNS=30 bench/run-startup.sh
# Without `love` or `hyperfine` it says so and exits 0. The machine's load shows in the figures:
# compare the ratio of one run, never figures of different runs.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
runs="${RUNS:-20}"
for tool in love hyperfine; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run-startup.sh: '$tool' is not installed; nothing measured"
    exit 0
  fi
done
bench_program

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Our data folder: the start-up list and the engine's scripts. Saved data goes to a home of its own.
mkdir -p "$work/ours/engine" "$work/home"
cp -r "$root/bench/startup/script" "$work/ours/"
cp "$root"/data/engine/*.lua "$work/ours/engine/"
# The peer's: only a main.lua, with the default settings and modules.
mkdir -p "$work/peer"
echo 'function love.load() love.event.quit() end' > "$work/peer/main.lua"

# The runs, on one display: the program's start-up check first, then the interleaved timings.
cat > "$work/measure.sh" <<'EOF'
#!/usr/bin/env bash
set -euo pipefail
export HOME="$WORK/home"
cd "$WORK/ours"
# Once each first: ours must reach its renderer (the list's last script says so), and the disk
# caches are warm for both.
STARTUP_OUT="$WORK/ours/reached.txt" "$PROGRAM" > "$WORK/ours.log" 2>&1 || true
if ! grep -q '^renderer up' "$WORK/ours/reached.txt" 2>/dev/null; then
  echo "run-startup.sh: our program did not reach its renderer; its last lines:" >&2
  tail -n 20 "$WORK/ours.log" >&2
  exit 1
fi
love "$WORK/peer" > /dev/null 2>&1
printf -v ours '%q' "$PROGRAM"
printf -v peer 'love %q' "$WORK/peer"
for ((i = 0; i < RUNS; ++i)); do
  # Alternating which goes first, so that neither always follows the other.
  if ((i % 2 == 0)); then order=(ours peer); else order=(peer ours); fi
  for side in "${order[@]}"; do
    hyperfine -N --style none --runs 1 --export-json "$WORK/$side-$i.json" "${!side}" > /dev/null 2>&1
  done
done
EOF
chmod +x "$work/measure.sh"
export WORK="$work" PROGRAM="$program" RUNS="$runs"
bench_on_display "$work/measure.sh"

python3 - "$work" "$runs" <<'EOF'
import json, statistics, sys
work, runs = sys.argv[1], int(sys.argv[2])
def times(side):
    return [json.load(open(f"{work}/{side}-{i}.json"))["results"][0]["times"][0] * 1000 for i in range(runs)]
ours, peer = times("ours"), times("peer")
for name, t in (("ours", ours), ("peer", peer)):
    print(f"startup {name}: mean {statistics.mean(t):.1f} ms, median {statistics.median(t):.1f} ms, "
          f"min {min(t):.1f} ms, stdev {statistics.stdev(t):.1f} ms ({len(t)} runs)")
print(f"startup ratio ours/peer: mean {statistics.mean(ours) / statistics.mean(peer):.2f}, "
      f"median {statistics.median(ours) / statistics.median(peer):.2f}")
EOF
