#!/usr/bin/env bash
# Runs vorn-cli on each case of cases.txt and compares standard output, standard error and the
# exit status with the golden files in golden/. VORN_UPDATE_GOLDEN=1 rewrites the golden files
# (review the diff before committing them).
set -uo pipefail
cli=${1:?usage: run_golden.sh path/to/vorn-cli}
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/golden
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$golden"

export LC_ALL=C.UTF-8
passed=0
failed=0
while IFS='|' read -r name status args; do
  name=$(echo "$name" | xargs)
  [[ -z "$name" || "$name" == \#* ]] && continue
  status=$(echo "$status" | xargs)
  # shellcheck disable=SC2086
  "$cli" $args >"$work/$name.out" 2>"$work/$name.err"
  actual=$?
  if [[ "${VORN_UPDATE_GOLDEN:-}" == 1 ]]; then
    cp "$work/$name.out" "$golden/$name.out"
    cp "$work/$name.err" "$golden/$name.err"
  fi
  problems=()
  [[ "$actual" == "$status" ]] || problems+=("exit status $actual, expected $status")
  cmp -s "$work/$name.out" "$golden/$name.out" || problems+=("standard output differs")
  cmp -s "$work/$name.err" "$golden/$name.err" || problems+=("standard error differs")
  if [[ ${#problems[@]} -eq 0 ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $name: ${problems[*]}"
    diff "$golden/$name.out" "$work/$name.out" | head -10
    diff "$golden/$name.err" "$work/$name.err" | head -5
  fi
done <"$here/cases.txt"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
