#!/usr/bin/env bash
# Times the CSV and JSON output against the text of the same programs, in
# the same rounds, and prints the medians: nowreport --format csv and
# --format json against nowreport on one daily series (the difference in
# milliseconds, the cost of the rows), and rankmap to .csv and .json against
# rankmap to .png on one complete ranks-all table (in the page cache).
#
#   bench/formats.sh [build-dir] [series-file] [table-file] [runs]
#
# Without a series, a synthetic 1895-2016 one is made with build/make_series;
# without a table, a complete table of random cells with build/make_table.
set -euo pipefail
build=${1:-build}
series=${2:-}
table=${3:-}
runs=${4:-21}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "$series" ]; then
  series=$scratch/series.daily
  "$build/make_series" --missing-tmax 0.01 > "$series"
fi
if [ -z "$table" ]; then
  table=$scratch/table.txt
  "$build/make_table" > "$table"
fi

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
# Seconds one run of the command takes, standard input from $1.
took() { local in=$1; shift; local t0 t1; t0=$(now); "$@" < "$in" > /dev/null; t1=$(now); echo "$t1 - $t0" | bc -l; }

cat "$series" "$table" > /dev/null   # into the page cache
nt=(); nc=(); nj=()
for _ in $(seq "$runs"); do
  nt+=("$(took "$series" "$build/nowreport")")
  nc+=("$(took "$series" "$build/nowreport" --format csv)")
  nj+=("$(took "$series" "$build/nowreport" --format json)")
done
mt=(); mc=(); mj=()
for _ in $(seq $(( (runs + 2) / 3 ))); do
  mt+=("$(took "$table" "$build/rankmap" 2012 "$scratch/map.png")")
  mc+=("$(took "$table" "$build/rankmap" 2012 "$scratch/map.csv")")
  mj+=("$(took "$table" "$build/rankmap" 2012 "$scratch/map.json")")
done
ms() { printf '%s\n' "$@" | median | awk '{printf "%.2f", $1 * 1000}'; }
t=$(ms "${nt[@]}"); c=$(ms "${nc[@]}"); j=$(ms "${nj[@]}")
echo "series:               $(wc -l < "$series") days, $runs runs"
printf 'nowreport:            %s ms\n' "$t"
printf 'nowreport --format csv:  %s ms  (%+.2f ms)\n' "$c" "$(echo "$c - $t" | bc -l)"
printf 'nowreport --format json: %s ms  (%+.2f ms)\n' "$j" "$(echo "$j - $t" | bc -l)"
p=$(ms "${mt[@]}"); c=$(ms "${mc[@]}"); j=$(ms "${mj[@]}")
echo "table:                $(stat -c %s "$table") bytes, $(( (runs + 2) / 3 )) runs"
printf 'rankmap to .png:      %s ms\n' "$p"
printf 'rankmap to .csv:      %s ms  (%.2f x .png, %s bytes)\n' "$c" "$(echo "$c / $p" | bc -l)" "$(stat -c %s "$scratch/map.csv")"
printf 'rankmap to .json:     %s ms  (%.2f x .png, %s bytes)\n' "$j" "$(echo "$j / $p" | bc -l)" "$(stat -c %s "$scratch/map.json")"
