#!/usr/bin/env bash
# Checks the order of the native layers: a file under src/ may include a
# header of its own folder or of a layer below it, never one above it nor one
# beside it. The CMake libraries link in the same order; this catches what a
# link would not (a header-only use, an inline function). Also checks that
# only the platform layer includes GTK, WebKit, libsecret or polkit. Prints
# each offending include and fails when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

# The layer of a file or header, from its path under src/. The interfaces at
# the root of piattaforma/ (what a body may ask of the running application)
# sit low, so every subsystem may use them; their Linux implementation sits
# near the top with the build tools, under the process entry.
# The loopback sign-in server sits under the subsystems, since the Google
# permission service builds on it.
strato() {
  case "$1" in
  comando/*) echo 1 ;;
  piattaforma/linux/*) echo 6 ;;
  piattaforma/*) echo 2 ;;
  oauth_desktop/*) echo 3 ;;
  file/* | ponte_browser/* | rinnovo_google/* | biometria/* | \
    autofill_android/* | drive_android/*) echo 4 ;;
  ospite/*) echo 5 ;;
  strumenti/*) echo 6 ;;
  *) echo 7 ;;
  esac
}

errori=0
while IFS= read -r file; do
  relativo=${file#src/}
  cartella=${relativo%/*}
  [ "$cartella" = "$relativo" ] && cartella=""
  mio=$(strato "$relativo")
  while IFS= read -r riga; do
    incluso=${riga#*\"}
    incluso=${incluso%%\"*}
    # Beside the file ("x.hpp", "../prova.hpp"): its own folder.
    case "$incluso" in
    */*) ;;
    *) continue ;;
    esac
    case "$incluso" in ../*) continue ;; esac
    [ -n "$cartella" ] && [ "${incluso%/*}" = "$cartella" ] && continue
    suo=$(strato "$incluso")
    if [ "$suo" -ge "$mio" ]; then
      echo "$file: include \"$incluso\", che non sta sotto il suo strato"
      errori=1
    fi
  done < <(grep -E '^#include "' "$file" || true)
done < <(git ls-files 'src/*.cpp' 'src/*.hpp')
# The system libraries of the platform layer, by their include folders.
while IFS= read -r riga; do
  echo "$riga: solo piattaforma/ include GTK, WebKit, libsecret o polkit"
  errori=1
done < <(git ls-files 'src/*.cpp' 'src/*.hpp' | grep -v '^src/piattaforma/' |
  xargs grep -nE '^#include <(gtk|gdk|webkit|JavaScriptCore|jsc|libsecret|polkit)' || true)
exit $errori
