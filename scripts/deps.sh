#!/usr/bin/env bash
# The one list of Debian packages that the build, the tests and the benchmarks need.
# Installs whatever is missing; when everything is there it only asks dpkg and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # libraries
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libbox2d-dev libzip-dev libssl-dev libcurl4-openssl-dev
  liblua5.4-dev lua-cjson-dev
  # Arabic letter shaping and ordering
  libfribidi-dev
  # test and benchmark peers
  libpolyclipping-dev zip unzip python3 openssl lua5.4
  rapidjson-dev nlohmann-json3-dev
  # download engine: HTTP client, test and benchmark peers
  libcurl4-openssl-dev nginx aria2 curl
  # developer file client: a logging FTP server and WebDAV (PROPFIND) for nginx
  python3-pyftpdlib libnginx-mod-http-dav-ext
  # localisation and audio tests: Unicode's Arabic data, WAV files and their lengths
  unicode-data sox espeak-ng
  # the Java bridge's JNI backend and the Java host it is tested against
  openjdk-17-jdk-headless
)

# One dpkg query for the whole list: a package that is unknown to dpkg prints no line at all.
declare -A installed=()
while read -r name want ok state; do
  [[ "$want $ok $state" == "install ok installed" ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)

missing=()
for p in "${PACKAGES[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "deps: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
