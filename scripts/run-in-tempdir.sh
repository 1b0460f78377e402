#!/bin/sh
# Runs a test executable from a private copy in a fresh temporary folder, then removes it.
set -eu
exe=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/tolvek-test.XXXXXX")
trap 'rm -rf "$dir"' EXIT INT TERM
cp "$exe" "$dir/"
cd "$dir"
status=0
"./$(basename "$exe")" "$@" || status=$?
exit $status
