#!/usr/bin/env bash
# Checks that every #include "..." of the source tree goes the way the
# layers depend on one another, and names the file and line of each one that
# does not:
#
#   core/base <- core/record <- core/series <- core/reports
#                                           <- core/table <- plot
#   page: core/reports, core/table and plot (and the layers below them)
#   ghcn: core/base, core/record and the calendar (core/series/calendar.hpp)
#   region: the same, and ghcn
#
# A unit may include its own folder and the folders its row allows; the
# main units in src/ itself may include any of them. A folder without a row
# fails, so a new unit gets its row here when it is added.
#
#   tests/include_direction.sh SRC-DIR
#
# Before it reads SRC-DIR it runs itself on a small tree with one include
# against the direction, so a fault of its own cannot pass every tree.
set -euo pipefail

base="core/base"
record="$base core/record"
series="$record core/series"
declare -A allowed=(
  [core/base]="$base"
  [core/record]="$record"
  [core/series]="$series"
  [core/reports]="$series core/reports"
  [core/table]="$series core/table"
  [plot]="$series core/table plot"
  [ghcn]="$record core/series/calendar.hpp ghcn"
  [region]="$record core/series/calendar.hpp ghcn region"
  [page]="$series core/reports core/table plot page"
  [.]="$series core/reports core/table plot ghcn region page"
)

# Prints one line for each include of the tree under $1 against the
# direction; returns 1 when there is any.
check_tree() {
  local src=$1 bad=0 file rel folder rules line number target rule ok
  while IFS= read -r file; do
    rel=${file#"$src"/}
    folder=$(dirname "$rel")
    if [ -z "${allowed[$folder]+set}" ]; then
      echo "src/$rel: src/$folder has no row in tests/include_direction.sh: add the layers it may include"
      bad=1
      continue
    fi
    rules=${allowed[$folder]}
    while IFS=: read -r number line; do
      target=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*/\1/' <<<"$line")
      ok=0
      for rule in $rules; do
        if [ "$target" = "$rule" ] || [[ $target == "$rule"/* ]]; then ok=1; fi
      done
      # A unit's own header beside it, by its path from src/.
      if [ "$(dirname "$target")" = "$folder" ]; then ok=1; fi
      if [ $ok -eq 0 ]; then
        echo "src/$rel:$number: includes \"$target\" against the direction (src/$folder may include: $rules)"
        bad=1
      fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" || true)
  done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' \) | sort)
  return $bad
}

# The check on a tree of its own: a series unit that includes the table
# layer must be named with its line, and nothing else.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/core/series" "$scratch/core/table"
printf '#include "core/base/io.hpp"\n#include <vector>\n#include "core/table/format.hpp"\n' > "$scratch/core/series/a.cpp"
printf '#include "core/series/a.hpp"\n' > "$scratch/core/table/b.cpp"
if got=$(check_tree "$scratch"); then got="(nothing)"; fi
want="src/core/series/a.cpp:3: includes \"core/table/format.hpp\" against the direction (src/core/series may include: $series)"
if [ "$got" != "$want" ]; then
  echo "include_direction.sh: the check itself is wrong; on its own tree it gave:" >&2
  echo "$got" >&2
  exit 1
fi

src=${1:?usage: include_direction.sh SRC-DIR}
check_tree "$src"
