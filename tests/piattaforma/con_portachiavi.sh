#!/bin/sh
# Runs a test program inside a private session bus with its own GNOME Keyring,
# unlocked, in a throw-away home: the real libsecret path, and nothing of the
# user's own keyring is touched.
set -eu
casa=$(mktemp -d)
trap 'rm -rf "$casa"' EXIT
mkdir -p "$casa/runtime"
chmod 700 "$casa/runtime"
export HOME="$casa" XDG_DATA_HOME="$casa/.local/share" XDG_RUNTIME_DIR="$casa/runtime"
unset DBUS_SESSION_BUS_ADDRESS
exec dbus-run-session -- sh -c '
  # A fresh login keyring is created with this password and left unlocked.
  printf "prova\n" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' sh "$@"
