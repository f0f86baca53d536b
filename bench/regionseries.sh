#!/usr/bin/env bash
# Times regionseries on New York's 50 station files against ghcnimport on
# the same files, in the same run (both read and check every line; the
# region's method is what regionseries adds), and prints the medians, their
# ratio, the CPU times (user + system, which a busy machine disturbs less
# than the elapsed time) and the peak resident memory of each.
#
#   bench/regionseries.sh [build-dir] [runs] [files...]
# The default files are the 50 plain .dly files of ../shared/data/raw/ny_hcn
# (30 MB), or the gzipped copies in data/ny_hcn without them.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-11}
shift $(( $# < 2 ? $# : 2 ))
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  files=(../shared/data/raw/ny_hcn/*.dly)
  [ -f "${files[0]}" ] || files=(data/ny_hcn/*.dly.gz)
fi

now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }

cat "${files[@]}" > /dev/null   # into the page cache
rs=(); gi=(); rs_cpu=(); gi_cpu=()
TIMEFORMAT='%3U %3S'
for _ in $(seq "$runs"); do
  t0=$(now); "$build/regionseries" "${files[@]}" > /dev/null; t1=$(now)
  t2=$(now); "$build/ghcnimport" "${files[@]}" > /dev/null; t3=$(now)
  rs+=($((t1 - t0))); gi+=($((t3 - t2)))
  t=$( { time "$build/regionseries" "${files[@]}" > /dev/null; } 2>&1 )
  rs_cpu+=("$(echo "$t" | awk '{print ($1 + $2) * 1000}')")
  t=$( { time "$build/ghcnimport" "${files[@]}" > /dev/null; } 2>&1 )
  gi_cpu+=("$(echo "$t" | awk '{print ($1 + $2) * 1000}')")
done
mrs=$(printf '%s\n' "${rs[@]}" | median)
mgi=$(printf '%s\n' "${gi[@]}" | median)
echo "files:                ${#files[@]}, $(cat "${files[@]}" | wc -c) bytes"
echo "series written:       $("$build/regionseries" "${files[@]}" | wc -l) lines (ghcnimport: $("$build/ghcnimport" "${files[@]}" | wc -l))"
awk -v r="$mrs" -v g="$mgi" 'BEGIN {
  printf "regionseries median: %.1f ms\n", r / 1e6
  printf "ghcnimport median:   %.1f ms\n", g / 1e6
  printf "ratio:               %.2f\n", r / g }'
echo "CPU medians:          regionseries $(printf '%s\n' "${rs_cpu[@]}" | median) ms, ghcnimport $(printf '%s\n' "${gi_cpu[@]}" | median) ms (user + system)"
if [ -x /usr/bin/time ]; then
  r=$( { /usr/bin/time -f '%M' "$build/regionseries" "${files[@]}" > /dev/null; } 2>&1 | tail -1)
  g=$( { /usr/bin/time -f '%M' "$build/ghcnimport" "${files[@]}" > /dev/null; } 2>&1 | tail -1)
  echo "peak RSS:             regionseries ${r} KB, ghcnimport ${g} KB"
fi
