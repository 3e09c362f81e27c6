#!/usr/bin/env bash
# The demo-data builder writes its whole set into an empty folder, leaves a file that is already there
# as it was (real data copied in is never overwritten), writes the same bytes into another folder, and
# refuses a call without its one argument.
set -euo pipefail
demo_data="$1"
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
mkdir -p "$folder/a/SS/eng" "$folder/b"
printf 'mine' >"$folder/a/SS/eng/title.dat"
"$demo_data" "$folder/a"
"$demo_data" "$folder/b"
[ "$(cat "$folder/a/SS/eng/title.dat")" = mine ]
[ -s "$folder/b/st1/r100.dat" ] && [ -s "$folder/b/Font/common_p.fnt" ] && [ -s "$folder/b/movie/r100c00.mpg" ]
"$demo_data" "$folder/c"
diff -r "$folder/b" "$folder/c"
code=0
"$demo_data" 2>/dev/null || code=$?
[ "$code" -eq 2 ]
echo "demo data: $(find "$folder/b" -type f | wc -l) files"
