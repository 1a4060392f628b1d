# The checks of the install tests, sourced by each of them:
#   check DESCRIPTION COMMAND...   runs COMMAND; when it fails, says so and counts it
#   end_checks WHAT                ends the script: 1 after any failed check
failures=0
check() {
  what=$1
  shift
  if "$@"; then :; else
    echo "FAILED: $what" >&2
    failures=$((failures + 1))
  fi
}
end_checks() {
  [ "$failures" = 0 ] || { echo "$1: $failures check(s) failed" >&2; exit 1; }
  echo "$1: all checks passed"
}
