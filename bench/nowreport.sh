#!/usr/bin/env bash
# Times nowreport on a daily series (in the page cache) against
# `nowreport --version`, a run that reads nothing, in the same run, and
# prints the medians and their difference: what reading the series and
# ranking its windows cost above starting the program at all; then what
# reading the series with read(2), as the programs do, and mapping it
# instead cost on this machine (build/read_paths).
#
#   bench/nowreport.sh [build-dir] [series-file] [runs]
# The default series is Central Park's in ../shared/data (3.2 MB, 1869-2020).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
series=${2:-../shared/data/nyc_central_park.daily}
runs=${3:-15}

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
# Elapsed milliseconds of one run, from the shell's own clock (no process
# is started to read it).
elapsed() {
  local t0=$EPOCHREALTIME
  "$@" < "$series" > /dev/null
  local t1=$EPOCHREALTIME
  echo "($t1 - $t0) * 1000" | bc -l
}

cat "$series" > /dev/null   # into the page cache
nr=(); ev=()
for _ in $(seq "$runs"); do
  nr+=("$(elapsed "$build/nowreport")")
  ev+=("$(elapsed "$build/nowreport" --version)")
done
mnr=$(printf '%s\n' "${nr[@]}" | median)
mev=$(printf '%s\n' "${ev[@]}" | median)
echo "series:                 $series, $(stat -c %s "$series") bytes, $(wc -l < "$series") lines"
printf 'nowreport median:       %.2f ms\n' "$mnr"
printf 'nowreport --version:    %.2f ms\n' "$mev"
printf 'difference:             %.2f ms\n' "$(echo "$mnr - $mev" | bc -l)"
echo "reading paths on this machine (read_paths, the same series):"
"$build/read_paths" "$series" "$runs" | sed 's/^/  /'
