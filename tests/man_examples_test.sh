#!/bin/sh
# Every example of the manual pages runs as shown and succeeds: the commands
# of their EXAMPLES sections (the lines after "$ " in a .nf block, every line
# of an .EX block), in order, page by page, in a fresh folder, with the
# build's programs first on PATH and mxcalc itself standing in for ./solver
# and ./my-solver. A shrink example, whose stand-in passes every case, must
# be refused as the page says: status 2, "nothing to shrink".
#   sh man_examples_test.sh BIN_DIR MAN_DIR
set -eu
bin=$(cd "$1" && pwd) man=$(cd "$2" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for page in "$man"/*.1; do
  work="$dir/$(basename "$page")"
  mkdir "$work"
  ln -s "$bin/mxcalc" "$work/solver"
  ln -s "$bin/mxcalc" "$work/my-solver"
  awk '/^\.SH EXAMPLES/{on=1; next} /^\.SH/{on=0}
       on && /^\.(nf|EX)$/{block=$0; next} on && /^\.(fi|EE)$/{block=""; next}
       on && block==".nf" && /^\$ /{print substr($0, 3)}
       on && block==".EX"{print}' "$page" |
    sed -e 's/\\-/-/g' -e 's/\\e/\\/g' > "$dir/commands"
  [ -s "$dir/commands" ] || { echo "man_examples: no example in $page"; exit 1; }
  while IFS= read -r command; do
    status=0
    (cd "$work" && PATH="$bin:$PATH" sh -c "$command" >"$dir/out" 2>&1) || status=$?
    want=0
    case $command in *" shrink "*) want=2 ;; esac
    if [ "$status" != "$want" ] || { [ "$want" = 2 ] && ! grep -q "nothing to shrink" "$dir/out"; }; then
      echo "man_examples: $(basename "$page"): failed ($status): $command"
      cat "$dir/out"
      exit 1
    fi
    echo "man_examples: $(basename "$page"): $command"
  done < "$dir/commands"
done
echo "man_examples: all passed"
