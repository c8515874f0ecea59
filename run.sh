#!/usr/bin/env bash
# Installs what is missing, builds the release tree and runs the hub on the sample package, with the
# sample sub-app server (nginx) on a free loopback port for as long as the hub runs.
# Options after run.sh go to orbina-hub (see build/release/apps/hub/orbina-hub --help).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/up-to-date.sh
# A step whose inputs did not change since it last succeeded here is skipped: its stamp carries
# the time the step began (scripts/up-to-date.sh), and the step runs again once an input is newer.
# The package check holds until the list or the installed packages change.
if ! up_to_date build/deps.stamp scripts/deps.sh /var/lib/dpkg/status; then
  began="$(work_begins)"
  scripts/deps.sh
  mkdir -p build
  date_result build/deps.stamp "$began"
fi
# The build tree re-runs CMake itself when a CMakeLists.txt changes; configure here only when
# there is no tree yet or the presets changed since it was made.
if [[ ! -f build/release/build.ninja || CMakePresets.json -nt build/release/CMakeCache.txt ]]; then
  cmake --preset release >/dev/null
fi
# The build tool's own check that nothing changed would take most of this script's time, so the
# build is skipped while both programs are there and nothing is newer than the last build that
# succeeded here: no file or folder of the tree (all but build/, git's folder and the editors'
# cache), no installed package, nothing of the build tree's set-up.
hub=build/release/apps/hub/orbina-hub
tool=build/release/tools/bundle-tool/orbina-bundle
built=build/release/run.stamp
tree=()
for entry in * .[!.]*; do
  case "$entry" in
  build | .git | .cache) ;;
  *) [[ ! -e "$entry" ]] || tree+=("$entry") ;;
  esac
done
if [[ ! -x "$hub" || ! -x "$tool" || . -nt "$built" ]] ||
  ! up_to_date "$built" "${tree[@]}" /var/lib/dpkg/status build/release/CMakeCache.txt build/release/build.ninja; then
  began="$(work_begins)"
  cmake --build --preset release -j 4 --target orbina-hub orbina-bundle
  date_result "$built" "$began"
fi
# The package is made, and the last run's data folder removed, while the sample server starts.
package="$PWD/build/samples/base.apk"
scripts/make-sample-package.sh "$package" "$tool" >/dev/null &
package_job=$!
# A fresh data folder each run: the package copies its modules there at the first launch, and the
# sample game downloads its sub-app there.
rm -rf build/samples/data &
data_job=$!

# The sample server: build/samples/server (the sub-app list and archives) served by nginx, which is
# stopped when this script ends and killed with it (parent-death signal) if the script is killed.
server="$PWD/build/samples/server"
prefix="$PWD/build/samples/nginx"
nginx_pid=
stop_server() {
  if [[ -n "$nginx_pid" ]]; then
    kill "$nginx_pid" 2>/dev/null || true
    wait "$nginx_pid" 2>/dev/null || true
  fi
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
mkdir -p "$prefix/temp"
rm -f "$prefix"/*.log
for attempt in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 30000))
  if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
    continue # taken
  fi
  cat >"$prefix/nginx.conf" <<CONF
master_process off;
daemon off;
pid $prefix/nginx.pid;
error_log $prefix/error.log warn;
events { worker_connections 64; }
http {
  access_log $prefix/access.log;
  client_body_temp_path $prefix/temp/body;
  proxy_temp_path $prefix/temp/proxy;
  fastcgi_temp_path $prefix/temp/fastcgi;
  uwsgi_temp_path $prefix/temp/uwsgi;
  scgi_temp_path $prefix/temp/scgi;
  default_type application/octet-stream;
  server {
    listen 127.0.0.1:$port;
    root $server;
    location = /MosaixPackage/GetMosaixSubPackageData { default_type application/json; }
  }
}
CONF
  setpriv --pdeathsig TERM nginx -p "$prefix" -e "$prefix/error.log" -c "$prefix/nginx.conf" &
  nginx_pid=$!
  # The server's tree is made while nginx starts: nothing asks it for a file before the hub runs.
  scripts/make-sample-server.sh "$server" "http://127.0.0.1:$port" "$tool"
  # Up when the port answers; gone (the port was taken meanwhile) when the process has ended.
  for ((wait = 0; wait < 1000; ++wait)); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      break 2
    fi
    kill -0 "$nginx_pid" 2>/dev/null || break
    sleep 0.005
  done
  stop_server
  nginx_pid=
done
if [[ -z "$nginx_pid" ]]; then
  echo "run.sh: the sample server did not start (see $prefix/error.log)" >&2
  exit 1
fi
sed "0,/{/s||{\n  \"baseUrl\": \"http://127.0.0.1:$port\",|" samples/desktop-host.json >build/samples/desktop-host.json
wait "$package_job"
wait "$data_job"

# Realtime pace: the download and the switch wait on the wall clock; the run ends no earlier than
# the switch into the downloaded sub-app.
status=0
build/release/apps/hub/orbina-hub --package "$package" --host build/samples/desktop-host.json \
  --data build/samples/data --seconds 5 --back-at 3 --pace realtime --await-module Balloons "$@" || status=$?
exit "$status"
