#!/usr/bin/env bash
# Checks that every program of a build (one for each man/*.1) carries the
# hardening the build was configured with: a position-independent
# executable, relocations read-only after start-up (a GNU_RELRO segment and
# BIND_NOW), the stack protector's check, and glibc's checked functions
# (__memcpy_chk and the like) exactly when the build fortifies.
#
#   tests/hardening_check.sh BUILD_DIR FORTIFIED
#
# FORTIFIED is ON when the build compiles with _FORTIFY_SOURCE (an
# optimised build without sanitizers), OFF otherwise.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(dirname "$here")
. "$here/installed_checks.sh"

build=${1:?usage: hardening_check.sh BUILD_DIR FORTIFIED}
fortified=${2:?usage: hardening_check.sh BUILD_DIR FORTIFIED}

mapfile -t programs < <(program_names "$src")
for p in "${programs[@]}"; do
  bin=$build/$p
  check "$p built" test -x "$bin"
  [ -x "$bin" ] || continue
  dynamic=$(readelf -dW "$bin")
  imports=$(nm -D --undefined-only "$bin" | awk '{print $2}' | sed 's/@.*//')
  check "$p: position-independent" grep -q 'FLAGS_1.*\bPIE\b' <<<"$dynamic"
  check "$p: bound at start-up" grep -qE 'BIND_NOW|FLAGS.*\bNOW\b' <<<"$dynamic"
  check "$p: read-only relocations" grep -q 'GNU_RELRO' <<<"$(readelf -lW "$bin")"
  check "$p: stack protector" grep -qx '__stack_chk_fail' <<<"$imports"
  checked=$(grep -E '^__[a-z0-9_]+_chk$' <<<"$imports" | grep -vx '__stack_chk_fail' | tr '\n' ' ')
  if [ "$fortified" = ON ]; then
    check "$p: fortified functions" test -n "$checked"
  else
    check "$p: no fortified functions" same "$checked" ""
  fi
done
finish
