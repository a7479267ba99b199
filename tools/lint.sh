#!/bin/sh
# The tree's form, as CI checks it: every C and C++ file as the repository's
# .clang-format writes it, and every tracked text file without trailing
# blanks, ending in one newline; and the case tool's includes pointing down
# its rooms (tools/rooms.sh).
set -eu
cd "$(dirname "$0")/.."
git ls-files '*.cc' '*.h' '*.c' | xargs clang-format --dry-run -Werror
status=0
for file in $(git ls-files | grep -v -e '^fuzz/corpus/' -e '\.gz$' -e '\.png$'); do
  [ -f "$file" ] || continue
  grep -Iq . "$file" 2>/dev/null || continue  # binary or empty
  if grep -nE '[[:space:]]$' "$file" | grep -v '^$' | head -3 | sed "s|^|lint: $file:|" | grep .; then
    status=1
  fi
  if [ -n "$(tail -c 1 "$file")" ]; then
    echo "lint: $file: no newline at the end"
    status=1
  fi
done
sh tools/rooms.sh >/dev/null || { sh tools/rooms.sh; status=1; }
[ "$status" = 0 ] && echo "lint: the tree is clean"
exit "$status"
