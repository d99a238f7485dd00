#!/usr/bin/env bash
# Every option that `vorn-cli --help` prints, and `vorn-cli fit --help` where the subcommand
# answers it, must appear in the manual page: an option added to the program but not to the
# page fails here.
#
# usage: options_documented.sh PATH-TO-VORN-CLI PATH-TO-MAN-PAGE
set -uo pipefail
cli=${1:?usage: options_documented.sh PATH-TO-VORN-CLI PATH-TO-MAN-PAGE}
page=${2:?usage: options_documented.sh PATH-TO-VORN-CLI PATH-TO-MAN-PAGE}

# roff writes a minus sign as \- ; the reader of the page sees a plain hyphen.
page_text=$(sed 's/\\-/-/g' "$page")

passed=0
failed=0
check_help() {
  local what=$1 help=$2 options option
  # An option starts a line or follows a blank, '[' or '|' ("-h, --help", "[--csv]").
  options=$(grep -oE '(^|[[:blank:][|])--?[a-z][a-z0-9-]*' <<<"$help" | sed 's/^[[:blank:][|]*//' | sort -u)
  if [ -z "$options" ]; then
    echo "not ok - $what printed no options" >&2
    failed=$((failed + 1))
    return
  fi
  for option in $options; do
    if grep -qE -- "(^|[^a-z-])$option([^a-z0-9-]|\$)" <<<"$page_text"; then
      passed=$((passed + 1))
    else
      echo "not ok - $option of $what is not in $(basename "$page")" >&2
      failed=$((failed + 1))
    fi
  done
}

check_help "vorn-cli --help" "$("$cli" --help)"
if fit_help=$("$cli" fit --help 2>/dev/null); then
  check_help "vorn-cli fit --help" "$fit_help"
else
  echo "# vorn-cli has no fit subcommand that answers --help; only the main options are checked"
fi

echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
