#!/usr/bin/env bash
# Runs Steinberg's VST 3 validator on a VST3 bundle and passes only when it
# reports every one of its tests passed.
# Usage: run-vst3-validator.sh VALIDATOR standard|extensive BUNDLE
# Without a validator built (its sources were not found beside the repository)
# the test is skipped (exit 77), unless VORNALT_REQUIRE_VST3_VALIDATOR is set, as
# CI sets it: there that is a failure.
set -uo pipefail
validator=$1
mode=$2
bundle=$3

if [ ! -x "$validator" ]; then
    echo "No VST 3 validator at $validator: its sources belong in shared/tools/vst3-validator beside the repository."
    [ -n "${VORNALT_REQUIRE_VST3_VALIDATOR:-}" ] && exit 1
    exit 77
fi

options=()
[ "$mode" = extensive ] && options=(-e)
output=$("$validator" "${options[@]}" "$bundle" 2>&1)
status=$?

result=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' <<<"$output" | tail -n 1)
passed=$(sed -E 's/^Result: ([0-9]+) tests passed.*/\1/' <<<"$result")
failed=$(sed -E 's/.* ([0-9]+) tests failed.*/\1/' <<<"$result")
echo "${result:-The validator printed no result.} (exit code $status)"

if [ "$status" -ne 0 ] || [ -z "$result" ] || [ "$failed" -ne 0 ] || [ "$passed" -eq 0 ]; then
    grep -E -B 4 'ERROR|Failed' <<<"$output" || tail -n 40 <<<"$output"
    exit 1
fi
