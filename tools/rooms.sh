#!/bin/sh
# The rooms of src/cases, lowest first: a file includes only headers of its
# own room and of the rooms before it (tests are exempt: they may reach up).
set -eu
cd "$(dirname "$0")/.."
rooms="text model os set box check report shrink grade cli"
status=0
rank() { i=0; for r in $rooms; do [ "$r" = "$1" ] && { echo $i; return; }; i=$((i + 1)); done; echo 99; }
for file in $(git ls-files 'src/cases/*.cc' 'src/cases/*.h'; git ls-files --others --exclude-standard 'src/cases/*.cc' 'src/cases/*.h'); do
  case $file in *_test.cc) continue ;; esac
  room=$(echo "$file" | cut -d/ -f3)
  own=$(rank "$room")
  [ "$own" = 99 ] && { echo "rooms: $file is in no room"; status=1; continue; }
  for included in $(sed -n 's|^#include "cases/\([a-z]*\)/.*|\1|p' "$file"); do
    if [ "$(rank "$included")" -gt "$own" ]; then
      echo "rooms: $file ($room) includes a header of $included, a room above it"
      status=1
    fi
  done
done
[ "$status" = 0 ] && echo "rooms: every include points down"
exit "$status"
