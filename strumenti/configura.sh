#!/usr/bin/env bash
# Configures the CMake build folder $1 (Ninja) with the -DNAME=VALUE options
# that follow, unless its cache already holds each of them: CMake then does
# not run, and an unchanged tree builds in a moment. Ninja itself configures
# again when a CMakeLists.txt or a globbed folder changes; what it cannot see
# is checked here: the options, and the Google OAuth client of the desktop
# sign-in, which CMakeLists.txt takes from the environment.
#
#   strumenti/configura.sh build -DMORVEL_TEST=OFF
set -euo pipefail
cd "$(dirname "$0")/.."

cartella=$1
shift
cache=$cartella/CMakeCache.txt

# The value the cache holds for a name ("NAME:TYPE=value"), or nothing.
in_cache() {
  sed -n "s/^$1:[A-Z]*=//p" "$cache"
}

attuale() {
  [ -f "$cartella/build.ninja" ] && [ -f "$cache" ] || return 1
  local opzione nome
  for opzione in "$@"; do
    nome=${opzione#-D}
    nome=${nome%%=*}
    [ "$(in_cache "$nome")" = "${opzione#*=}" ] || return 1
  done
  for nome in MORVEL_GOOGLE_CLIENT_ID MORVEL_GOOGLE_CLIENT_SECRET; do
    if [ -n "${!nome+x}" ] && [ "$(in_cache "$nome")" != "${!nome}" ]; then return 1; fi
  done
}

attuale "$@" || cmake -S . -B "$cartella" -G Ninja "$@"
