#!/usr/bin/env bash
# The Debian package and the install tree: builds the package from the build
# folder given, unpacks it into a temporary root, installs the build with
# DESTDIR into another, and runs the programs from there.
set -euo pipefail
BUILD_DIR="$(cd "$1" && pwd)"
SOURCE_DIR="$(cd "$(dirname "$0")/../.." && pwd)"
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

ORVENT_PACKAGE_PREBUILT=1 ORVENT_BUILD_DIR="$BUILD_DIR" "$SOURCE_DIR/scripts/package" "$TMP/dist" >/dev/null 2>"$TMP/cpack.err" ||
  fail "the package was not built: $(cat "$TMP/cpack.err")"
deb=$(ls "$TMP"/dist/orvent-arm_*_amd64.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for need in libqt6core6 libqt6widgets6 libreoffice-calc-nogui cups-client qt6-translations-l10n; do
  [[ "$depends" == *"$need"* ]] || fail "Depends lacks $need: $depends"
done
# Debian's own checks: no error or warning that is not overridden with its
# reason in the package.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup installs it)"
lintian --fail-on error,warning "$deb" >"$TMP/lintian.out" 2>&1 ||
  fail "lintian: $(grep -E '^[EW]:' "$TMP/lintian.out" || cat "$TMP/lintian.out")"
dpkg-deb -x "$deb" "$TMP/root"
# The changelog's latest entry is the package's version; the metainfo's
# latest release is the program's.
top=$(zcat "$TMP/root/usr/share/doc/orvent-arm/changelog.Debian.gz" | sed -n '1s/^orvent-arm (\([^)]*\)).*/\1/p')
[ "$top" = "$(dpkg-deb -f "$deb" Version)" ] || fail "the changelog's entry $top is not version $(dpkg-deb -f "$deb" Version)"
DESTDIR="$TMP/destdir" cmake --install "$BUILD_DIR" --prefix /usr >/dev/null

version=$(sed -n 's/^project(orvent-arm VERSION \([0-9.]*\).*/\1/p' "$SOURCE_DIR/CMakeLists.txt")
for root in "$TMP/root" "$TMP/destdir"; do
  bin="$root/usr/bin"
  share="$root/usr/share"
  metainfo=metainfo/example.orvent.arm.metainfo.xml
  for f in applications/orvent-arm.desktop icons/hicolor/48x48/apps/orvent-arm.png \
           icons/hicolor/scalable/apps/orvent-arm.svg man/man1/orvent-cli.1.gz orvent-arm/templates \
           doc/orvent-arm/copyright doc/orvent-arm/changelog.Debian.gz lintian/overrides/orvent-arm "$metainfo"; do
    [ -e "$share/$f" ] || fail "$share/$f is missing"
  done
  grep -q "<release version=\"$version\"" "$share/$metainfo" || fail "the metainfo has no release $version"
  # The metainfo alone, then with the desktop entry and icon it names; the
  # screenshots' addresses are not fetched.
  appstreamcli validate --no-net "$share/$metainfo" >"$TMP/appstream.out" 2>&1 ||
    fail "appstreamcli validate: $(cat "$TMP/appstream.out")"
  appstreamcli validate-tree --no-net "$root" >"$TMP/appstream.out" 2>&1 ||
    fail "appstreamcli validate-tree: $(cat "$TMP/appstream.out")"
  [ -e "$root/usr/lib/systemd/system/orvent-demo-server.service" ] || fail "the service unit is missing"
  desktop-file-validate "$share/applications/orvent-arm.desktop" || fail "the desktop entry does not validate"

  # program | arguments | exit status | text expected on stdout or stderr
  while IFS='|' read -r program args status expect; do
    set +e
    # shellcheck disable=SC2086
    out=$(env -u DISPLAY QT_QPA_PLATFORM=offscreen "$bin/$program" $args 2>&1)
    rc=$?
    set -e
    [ "$rc" = "$status" ] || fail "$program $args: exit $rc, expected $status: $out"
    [[ "$out" == *"$expect"* ]] || fail "$program $args: '$expect' not in: $out"
    if [ "$status" = 2 ]; then
      [ "$(printf '%s\n' "$out" | wc -l)" = 1 ] || fail "$program $args: more than one line: $out"
    fi
  done <<TABLE
orvent-cli|--version|0|orvent-cli $version
orvent-cli|--help|0|--proxy-type
orvent-cli|--bogus|2|bogus
orvent-cli|--port 99999 terminals|2|99999
orvent-cli|--proxy-type carrier terminals|2|carrier
orvent-cli||2|orvent-cli
orvent-cli|no-such-command|2|no-such-command
orvent-cli|report --device 7 --type day --from 2024-03-01 --bogus|2|--bogus
orvent-cli|report --device 7 --type week --from 2024-03-01|2|week
orvent-cli|errors --device 7 --type day --from=2024-02-30|2|2024-02-30
orvent-cli|print --summary --kind gas|2|gas
orvent-cli|mass-print --dir|2|--dir
orvent-cli|terminals stray|2|stray
orvent-cli|errors --help|0|errors --device RID
orvent-demo-server|--version|0|orvent-demo-server $version
orvent-demo-server|--help|0|--terminals
orvent-demo-server|--bogus|2|bogus
orvent-demo-server|--terminals many|2|many
orvent-demo-server|--delay 2|2|--delay
orvent-arm|--version|0|orvent-arm $version
orvent-arm|--help|0|--work-dir
orvent-arm|--bogus|2|bogus
orvent-arm|stray|2|stray
TABLE
done

# The installed server and client talk to each other.
"$TMP/root/usr/bin/orvent-demo-server" --port 0 --terminals 5 >"$TMP/server.out" 2>"$TMP/server.err" &
server=$!
trap 'kill $server 2>/dev/null || true; rm -rf "$TMP"' EXIT
for _ in $(seq 600); do grep -q LISTENING "$TMP/server.out" && break; sleep 0.1; done
port=$(sed -n 's/^LISTENING //p' "$TMP/server.out")
[ -n "$port" ] || fail "the installed demo server did not start: $(cat "$TMP/server.err")"
terminals=$("$TMP/root/usr/bin/orvent-cli" --port "$port" terminals) || fail "orvent-cli terminals failed"
[[ "$terminals" == *'"Devices"'* ]] || fail "orvent-cli terminals gave no terminals"
kill -TERM $server
wait $server || fail "the demo server did not stop cleanly on SIGTERM"
echo "package and install tree: ok"
