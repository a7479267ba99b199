# Sourced by the shell tests. In a cross build MXCALC_EMULATOR holds the
# command that runs the target's programs (qemu-user with its options), and
# nothing on this machine runs them by itself. wrap_for_emulator FILE moves
# FILE to FILE.target and puts a script in its place that runs it there with
# the name the script was called by (qemu's -0), so links whose names select
# the mode still work. Without MXCALC_EMULATOR it does nothing.
wrap_for_emulator() {
  [ -n "${MXCALC_EMULATOR:-}" ] || return 0
  mv "$1" "$1.target"
  printf '#!/bin/sh\nexec %s -0 "$0" "%s.target" "$@"\n' "$MXCALC_EMULATOR" "$1" > "$1"
  chmod +x "$1"
}
