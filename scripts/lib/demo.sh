# Shared by scripts/demo and scripts/screenshots (sourced, not run): the demo
# server on free ports, stopped when the script ends, and the workstation's
# options pointing at it. The caller sets DEMO_DIR and defines say().

server_pid=""
stop_server() {
  [ -n "$server_pid" ] || return 0
  if kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do # at most 5 s, then for good
      kill -0 "$server_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -9 "$server_pid" 2>/dev/null || true
  fi
  wait "$server_pid" 2>/dev/null || true
  say "demo server stopped"
}

# start_server SERVER-BINARY [ARGS...]: sets port and http_port.
start_server() {
  local binary="$1"
  shift
  SERVER_OUT="$DEMO_DIR/server.out"
  SERVER_LOG="$DEMO_DIR/server.log"
  : >"$SERVER_OUT"
  trap stop_server EXIT
  trap 'exit 130' INT TERM
  "$binary" --port 0 --http-port 0 --state "$DEMO_DIR/server-state.json" "$@" >"$SERVER_OUT" 2>"$SERVER_LOG" &
  server_pid=$!
  port=""
  for _ in $(seq 1 300); do # at most 30 s
    port="$(sed -n 's/^LISTENING \([0-9][0-9]*\)$/\1/p' "$SERVER_OUT" | head -n 1)"
    [ -n "$port" ] && break
    if ! kill -0 "$server_pid" 2>/dev/null; then
      say "the demo server stopped at start:"
      cat "$SERVER_LOG" >&2
      exit 1
    fi
    sleep 0.1
  done
  if [ -z "$port" ]; then
    say "the demo server did not start within 30 s (log: $SERVER_LOG)"
    exit 1
  fi
  http_port="$(sed -n 's/^HTTP-LISTENING \([0-9][0-9]*\)$/\1/p' "$SERVER_OUT" | head -n 1)"
}

# write_client_options FILE WIDTH HEIGHT LEFT-WIDTH: this server, login demo,
# saved credential. The credential is the MD5 digest of the password; the
# program protects it when it saves the file after the login.
write_client_options() {
  local digest
  digest="$(printf '%s' demo | md5sum | cut -d' ' -f1)"
  cat >"$1" <<EOF
<?xml version="1.0"?>
<Client Version="3.0">
  <User>
    <Login Value="demo"/>
    <Password Save="true" Value="$digest"/>
  </User>
  <Connection Type="0">
    <Hosts Index="0"><Items Host="127.0.0.1" Port="$port"/></Hosts>
  </Connection>
  <Forms>
    <frmMain State="0">
      <Windows Left="0" Top="0" Height="$3" Width="$2"/>
      <LeftPanel Width="$4"/>
      <BottomPanel Height="40"/>
    </frmMain>
  </Forms>
  <Map TileUrl="http://127.0.0.1:$http_port/tiles/{z}/{x}/{y}.png" TileAttribution="демо-сервер ОРВЕНТ"
       GeocoderUrl="http://127.0.0.1:$http_port/search" HomeCity="Екатеринбург" HomeScale="8"/>
</Client>
EOF
}
