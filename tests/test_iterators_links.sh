#!/usr/bin/env bash
# The iterator tests that need a directory link. A Windows program under Wine cannot create one
# (CreateSymbolicLinkW does nothing, FSCTL_SET_REPARSE_POINT fails), so this script builds the tree with
# a real symbolic link inside the scratch folder of drive S: and runs them on it.
# Argument: the build directory.
set -uo pipefail
BRISAN_BUILD_DIR=$(cd "$1" && pwd)
source "$(dirname "$0")/../scripts/common.sh"

exe=$BUILD_DIR/tests/test_iterators.exe
[ -f "$exe" ] || { echo "test_iterators_links: $exe is missing" >&2; exit 1; }
scratch=$(readlink -f "$WINEPREFIX/dosdevices/s:" 2>/dev/null)
if [ "$scratch" != "$(readlink -f "$BUILD_DIR/scratch")" ]; then
  echo "test_iterators_links: drive S: is not the build's scratch folder (run through scripts/test)"
  exit 77
fi

base=links_$$
mkdir -p "$scratch/$base/tree/inside" "$scratch/$base/target/sub"
touch "$scratch/$base/tree/inside/f.txt" "$scratch/$base/target/secret.txt"
trap 'rm -rf "$scratch/$base"' EXIT
if ! ln -s ../target "$scratch/$base/tree/link"; then
  echo "test_iterators_links: cannot make a symbolic link here"
  exit 77
fi

out=$(BRISAN_LINK_TREE="S:\\$base\\tree" wine "$exe" --gtest_filter='LinkTree.*' --gtest_color=no 2>&1)
rc=$?
echo "$out"
[ $rc -eq 0 ] || exit $rc
# A skip would mean the tree was not seen.
grep -q '^\[  SKIPPED \]' <<<"$out" && { echo "test_iterators_links: the link tests were skipped" >&2; exit 1; }
[ -f "$scratch/$base/target/secret.txt" ] || { echo "test_iterators_links: the link's target changed" >&2; exit 1; }
exit 0
