# What the shell test suites share, sourced by them: PASS and FAIL lines with
# their count, and the exit code of a program started in the background.
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1: $2"; }
# check NAME EXPECTED ACTUAL
check() { if [ "$2" = "$3" ]; then pass "$1"; else fail "$1" "expected '$2', got '$3'"; fi; }

# exit_code LABEL: waits up to five seconds for the program that records its
# exit code in $WORK/exit.LABEL to end
exit_code() {
    for _ in $(seq 50); do [ -s "$WORK/exit.$1" ] && { cat "$WORK/exit.$1"; return; }; sleep 0.1; done
    echo "still running"
}

# summary NAME: the last lines of a suite, and its status
summary() {
    echo "$1: $passed passed, $failed failed"
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
