# What the bench scripts share, sourced by each: the program of a build folder and the display
# the program runs on.

# The project's root, the build folder ($BUILD, default build/, relative to the root) and its
# program; exits with a message naming the calling script when there is no program there.
bench_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench_program() {
  root="$bench_root"
  build="${BUILD:-build}"
  [[ "$build" = /* ]] || build="$root/$build"
  program="$build/bin/boutique"
  if [[ ! -x "$program" ]]; then
    echo "$(basename "$0"): no program at $program (build the target boutique first)" >&2
    exit 1
  fi
}

# Runs the command on the display there is, else on an Xvfb of its own (1280 x 1024 x 24). That
# server keeps running as a desktop's does when its last client leaves: by default it would reset
# then, and a program started right after would wait for the reset (100 ms and more) before its
# first connection is answered.
bench_on_display() {
  if [[ -n "${DISPLAY:-}" ]]; then
    "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$@"
  fi
}
