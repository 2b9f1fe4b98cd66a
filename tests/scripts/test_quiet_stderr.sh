#!/usr/bin/env bash
# Standard error stays quiet in normal work: the workstation logs in to the
# demo server on a virtual X screen, loads a report, runs its periodic
# refresh several times and ends; nothing but the demo automation's own
# "orvent-arm:" lines may reach standard error. (As root the browser engine
# runs without its sandbox and says so once: that line is the test's.)
set -euo pipefail
BUILD_DIR="$(cd "$1" && pwd)"
SOURCE_DIR="$(cd "$(dirname "$0")/../.." && pwd)"
fail() { echo "FAIL: $*" >&2; exit 1; }
DEMO_DIR="$(mktemp -d)"
trap 'rm -rf "$DEMO_DIR"' EXIT
say() { echo "quiet: $*"; }
cd "$SOURCE_DIR"
# shellcheck source=../../scripts/lib/demo.sh
. scripts/lib/demo.sh
trap 'stop_server; rm -rf "$DEMO_DIR"' EXIT
start_server "$BUILD_DIR/server/orvent-demo-server" --terminals 40
mkdir -p "$DEMO_DIR/work" "$DEMO_DIR/run"
chmod 700 "$DEMO_DIR/run"
write_client_options "$DEMO_DIR/work/client.xml" 1280 770 430
# The periodic refresh every second, so it runs many times before the end.
sed -i 's#</Client>#  <Core><Ping Interval="1000"/></Core>\n</Client>#' "$DEMO_DIR/work/client.xml"
rc=0
ORVENT_WORK_DIR="$DEMO_DIR/work" XDG_RUNTIME_DIR="$DEMO_DIR/run" ORVENT_DEMO_AUTOLOGIN=1 ORVENT_DEMO_SELECT=1 \
  ORVENT_DEMO_SCREENSHOT="$DEMO_DIR/shot.png" QT_QPA_PLATFORM=xcb \
  timeout -k 5 120 xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$BUILD_DIR/src/app/orvent-arm" \
  >"$DEMO_DIR/stdout.txt" 2>"$DEMO_DIR/stderr.txt" || rc=$?
[ "$rc" -eq 0 ] || fail "the workstation ended with code $rc: $(cat "$DEMO_DIR/stderr.txt")"
grep -q '^orvent-arm: отчет загружен' "$DEMO_DIR/stderr.txt" || fail "no report was loaded: $(cat "$DEMO_DIR/stderr.txt")"
noise="$(grep -v -e '^orvent-arm: ' -e '^Sandboxing disabled by user\.$' "$DEMO_DIR/stderr.txt" || true)"
[ -z "$noise" ] || fail "standard error got more than the demo's lines:
$noise"
echo "quiet: standard error held only the demo's lines"
