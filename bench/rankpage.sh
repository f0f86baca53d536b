#!/usr/bin/env bash
# Times rankpage against fulltable on the same daily series, in the same
# run, and prints the medians, their ratio, the CPU time of each, the
# page's size and the peak resident memory of both. fulltable writes a new
# table each time (the table removed and the file system synced before
# every run of either), as bench/fulltable.sh times it.
#
#   bench/rankpage.sh [build-dir] [series-file] [runs]
# Without a series file, New York State's (1895 to 2 March 2025) is built
# from data/ny_hcn/*.dly.gz with regionseries.
set -euo pipefail
build=${1:-build}
series=${2:-}
runs=${3:-7}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "$series" ]; then
  series=$scratch/ny.daily
  "$build/regionseries" "$(dirname "$0")"/../data/ny_hcn/*.dly.gz > "$series"
fi
export RANKS_ALL_DIR=$scratch

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
settle() { sync -f "$scratch" 2>/dev/null || sync; }
cpu() { { /usr/bin/time -f '%U %S %M' "$@" < "$series" > /dev/null; } 2>&1 | tail -1; }

page=("$build/rankpage" --name "New York State" "$scratch/page.html")
table=("$build/fulltable" BN)
"${page[@]}" < "$series"; "${table[@]}" < "$series"   # warm up the page cache
tp=(); tt=()
for _ in $(seq "$runs"); do
  rm -f "$scratch/BN_ranks_all.txt"; settle
  t0=$(now); "${page[@]}" < "$series"; t1=$(now)
  settle
  t2=$(now); "${table[@]}" < "$series"; t3=$(now)
  tp+=("$(echo "$t1 - $t0" | bc -l)"); tt+=("$(echo "$t3 - $t2" | bc -l)")
done
mp=$(printf '%s\n' "${tp[@]}" | median)
mt=$(printf '%s\n' "${tt[@]}" | median)
read -r pu ps pm <<<"$(cpu "${page[@]}")"
rm -f "$scratch/BN_ranks_all.txt"; settle
read -r tu ts tm <<<"$(cpu "${table[@]}")"
echo "series:              $(wc -l < "$series") days, $runs runs, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf 'rankpage median:     %.3f s  (%.2f x fulltable)   CPU %.2f s   page %d bytes\n' "$mp" "$(echo "$mp / $mt" | bc -l)" \
  "$(echo "$pu + $ps" | bc -l)" "$(stat -c %s "$scratch/page.html")"
printf 'fulltable median:    %.3f s                       CPU %.2f s   table %d bytes\n' "$mt" "$(echo "$tu + $ts" | bc -l)" \
  "$(stat -c %s "$scratch/BN_ranks_all.txt")"
echo "rankpage peak RSS:   ${pm} KB"
echo "fulltable peak RSS:  ${tm} KB"
