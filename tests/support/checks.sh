# The frame of the tests written as shell scripts; source it. It makes an empty folder
# $work, removed at the end. "check NAME CONDITION" evaluates CONDITION and counts it as
# passed or failed; "checks_done" prints the counts and fails when any check failed.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0
failed=0
check() {
  if eval "$2"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $1"
  fi
}
checks_done() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
