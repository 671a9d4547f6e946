#!/usr/bin/env bash
# The manual pages render without a warning from man and groff, and each has a NAME line that the whatis
# database reads (what lintian checks too). Usage: check_man_pages.sh <folder of the pages>
# Skipped (status 77) without man-db; failed instead under ORRO_REQUIRE_LIVE=1.
set -uo pipefail
dir=${1:?usage: $0 <folder of the pages>}
if ! command -v man >/dev/null 2>&1 || ! command -v lexgrog >/dev/null 2>&1; then
  echo "man-db (man, lexgrog) is not installed"
  [ "${ORRO_REQUIRE_LIVE:-0}" = 1 ] && exit 1
  exit 77
fi
status=0
pages=0
for page in "$dir"/*.1 "$dir"/*.5; do
  [ -f "$page" ] || continue
  pages=$((pages + 1))
  # --warnings turns on groff's warnings; any line on standard error is one.
  # At 80 columns, as lintian renders them.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "$(basename "$page"):"
    echo "$warnings"
    status=1
  fi
  if ! lexgrog "$page" >/dev/null; then
    echo "$(basename "$page"): lexgrog finds no NAME line"
    status=1
  fi
done
if [ "$pages" -ne 4 ]; then
  echo "expected 4 pages in $dir, found $pages"
  status=1
fi
[ "$status" = 0 ] && echo "$pages pages render without warnings"
exit $status
