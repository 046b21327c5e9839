# Helpers to run a private MariaDB server in a folder of our own.
# Source this file; then: mariadb_start DIR PORT ; mariadb_stop DIR

mariadb_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# mariadb_start DIR PORT [SERVER OPTION...]: a fresh server with its data,
# socket and logs in DIR.
mariadb_start() {
  local dir=$1 port=$2
  shift 2
  mariadb_stop "$dir" 2>/dev/null || true
  rm -rf "$dir"
  mkdir -p "$dir/tmp"
  # The bootstrap's temporary tables go in the server's own folder: installs
  # that run side by side must not share /tmp.
  if ! mariadb-install-db --no-defaults --datadir="$dir/data" --user="$(id -un)" \
    --tmpdir="$dir/tmp" --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1; then
    echo "mariadb-install-db failed in $dir:" >&2
    cat "$dir/install.log" >&2
    return 1
  fi
  mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/sock" --port="$port" \
    --bind-address=127.0.0.1 --user="$(id -un)" --skip-name-resolve \
    --pid-file="$dir/mariadbd.pid" --tmpdir="$dir/tmp" \
    --general-log=1 --general-log-file="$dir/general.log" \
    --innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --skip-log-bin \
    --innodb-buffer-pool-size=512M --max-connections=500 \
    --max-allowed-packet=64M "$@" \
    >"$dir/server.log" 2>&1 &
  local i
  # Up to a minute: on a busy machine several servers start at once.
  for i in $(seq 1 600); do
    if mariadb-admin --no-defaults --socket="$dir/sock" -uroot ping >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  echo "MariaDB did not start; see $dir/server.log" >&2
  cat "$dir/server.log" >&2
  return 1
}

mariadb_stop() {
  local dir=$1
  if [ -S "$dir/sock" ]; then
    mariadb-admin --no-defaults --socket="$dir/sock" -uroot shutdown >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/mariadbd.pid" ]; then
    local pid
    pid=$(cat "$dir/mariadbd.pid" 2>/dev/null || true)
    local i
    for i in $(seq 1 100); do
      [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
}

# mariadb_sql DIR [DB] < file
mariadb_sql() {
  local dir=$1
  shift
  mariadb --no-defaults --socket="$dir/sock" -uroot "$@"
}
