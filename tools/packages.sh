#!/bin/sh
# Prints the Debian packages that the named purposes need, from
# tools/packages.txt, on one line:
#   sh tools/packages.sh build test    ->  cmake g++ make libgtest-dev
set -eu
list="$(dirname "$0")/packages.txt"
if [ $# -eq 0 ]; then
  echo "usage: packages.sh GROUP... (groups: $(grep -v '^#' "$list" | cut -d: -f1 | tr '\n' ' '))" >&2
  exit 2
fi
packages=""
for group in "$@"; do
  line=$(grep "^$group:" "$list") || { echo "packages.sh: no group '$group'" >&2; exit 2; }
  packages="$packages ${line#*:}"
done
echo $packages
