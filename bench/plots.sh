#!/usr/bin/env bash
# Times rankmap and rankchart on a complete ranks-all table (in the page
# cache) against topten on the same table, in the same run, and prints the
# medians of the elapsed time and of the CPU time (user + system, which a
# busy machine disturbs less), the ratios to topten and the peak resident
# memory of each.
#
#   bench/plots.sh [build-dir] [table-file] [runs]
# Without a table file, a complete table of random cells is made with
# build/make_table. The pictures are PNG, written to a scratch directory.
set -euo pipefail
build=${1:-build}
table=${2:-}
runs=${3:-7}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "$table" ]; then
  table=$scratch/table.txt
  "$build/make_table" > "$table"
fi

median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
rss() { { /usr/bin/time -f '%M' "$@" < "$table" > /dev/null; } 2>&1 | tail -1; }
# "elapsed cpu" of one run in seconds, from the shell's clock and rusage.
timed() {
  local t0=$EPOCHREALTIME cpu
  cpu=$( { TIMEFORMAT='%3U %3S'; time "$@" < "$table" > /dev/null; } 2>&1 | awk '{print $1 + $2}')
  echo "$(echo "$EPOCHREALTIME - $t0" | bc -l) $cpu"
}

map=("$build/rankmap" 2012 "$scratch/map.png")
chart=("$build/rankchart" 152 92 2012 "$scratch/chart.png")
top=("$build/topten" 7)

cat "$table" > /dev/null   # into the page cache
: > "$scratch/map"; : > "$scratch/chart"; : > "$scratch/top"
for _ in $(seq "$runs"); do
  timed "${map[@]}" >> "$scratch/map"
  timed "${chart[@]}" >> "$scratch/chart"
  timed "${top[@]}" >> "$scratch/top"
done
col() { cut -d' ' -f"$2" "$scratch/$1" | median; }
mt=$(col top 1); ct=$(col top 2)
echo "table:               $(stat -c %s "$table") bytes, $(wc -l < "$table") lines, $runs runs"
for p in map chart; do
  m=$(col $p 1); c=$(col $p 2)
  printf 'rank%-5s median:     %.3f s elapsed (%.2f x topten), %.3f s CPU (%.2f x topten)\n' \
    "$p" "$m" "$(echo "$m / $mt" | bc -l)" "$c" "$(echo "$c / $ct" | bc -l)"
done
printf 'topten median:       %.3f s elapsed, %.3f s CPU\n' "$mt" "$ct"
echo "rankmap peak RSS:    $(rss "${map[@]}") KB"
echo "rankchart peak RSS:  $(rss "${chart[@]}") KB"
echo "topten peak RSS:     $(rss "${top[@]}") KB"
