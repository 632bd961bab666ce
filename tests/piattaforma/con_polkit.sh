#!/bin/sh
# Runs a test program as an ordinary user against a real polkit authority: a
# private system bus, polkitd started as root on it, morvel's action and a
# test rule that answers what the program writes in a file. polkit grants root
# everything without asking, so the program itself runs as "nobody", inside
# con_portachiavi.sh (its own session bus and unlocked keyring).
#
# The action and the rule reach polkitd through bind mounts in a private
# mount namespace: the machine's own polkit folders are never written. Where
# no namespace can be made, they are installed in the system folders and
# removed on exit (and the output says so).
#
# Where polkit cannot be started here the script says so loudly and exits 77,
# which CTest reports as skipped: it never passes without checking.
set -eu

SALTATO=77
qui=$(cd "$(dirname "$0")" && pwd)
polkitd=/usr/lib/polkit-1/polkitd
regole_sistema=/etc/polkit-1/rules.d
azioni_sistema=/usr/share/polkit-1/actions
azione="$qui/../../data/app.morvel.verifica.policy"

salta() {
  echo "************************************************************"
  echo "*** SALTATO: $*"
  echo "*** la lettura con la verifica polkit vera NON è stata provata"
  echo "************************************************************"
  exit $SALTATO
}

[ $# -ge 1 ] || { echo "uso: $0 programma [argomenti]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || salta "serve root per avviare polkitd e un bus di sistema privato"
[ -x "$polkitd" ] || salta "polkitd non è installato ($polkitd)"
for c in dbus-daemon dbus-send runuser dbus-run-session gnome-keyring-daemon; do
  command -v "$c" >/dev/null 2>&1 || salta "manca il comando $c"
done
id nobody >/dev/null 2>&1 || salta "manca l'utente nobody"
[ -f "$azione" ] || { echo "manca l'azione $azione" >&2; exit 2; }

# Inside its own mount namespace once; the bind mounts end with it.
if [ -z "${MORVEL_POLKIT_SPAZIO:-}" ]; then
  if command -v unshare >/dev/null 2>&1 && unshare --mount true 2>/dev/null; then
    exec unshare --mount env MORVEL_POLKIT_SPAZIO=privato "$0" "$@"
  fi
  MORVEL_POLKIT_SPAZIO=sistema
fi

cartella=$(mktemp -d /tmp/morvel-polkit.XXXXXX)
bus_pid=""
polkit_pid=""
installati=""
# Cleaning up never changes the exit code: what was checked stands.
pulisci() {
  if [ -n "$polkit_pid" ]; then
    kill "$polkit_pid" 2>/dev/null || true
    wait "$polkit_pid" 2>/dev/null || true
  fi
  if [ -n "$bus_pid" ]; then kill "$bus_pid" 2>/dev/null || true; fi
  for f in $installati; do rm -f "$f"; done
  rm -rf "$cartella"
}
trap pulisci EXIT
trap 'exit 1' INT TERM
# The program (as nobody) and polkitd (as its own user) reach the socket and
# the exchange folder; the program and the rule both live in here.
chmod 755 "$cartella"
mkdir "$cartella/regole" "$cartella/azioni" "$cartella/spia"
chmod 755 "$cartella/regole" "$cartella/azioni"
chmod 1777 "$cartella/spia"

# The system bus's own configuration, with its socket here and nothing that
# would touch the machine's bus (pid file, syslog, activation helper).
sed -e "s#<listen>.*</listen>#<listen>unix:path=$cartella/bus</listen>#" \
    -e '/<pidfile>/d' -e '/<syslog\/>/d' -e '/<fork\/>/d' \
    -e '/<servicehelper>/d' -e '/<standard_system_servicedirs\/>/d' \
    -e 's#<includedir>system.d</includedir>#<includedir>/usr/share/dbus-1/system.d</includedir>#' \
    /usr/share/dbus-1/system.conf > "$cartella/bus.conf"
bus_pid=$(dbus-daemon --config-file="$cartella/bus.conf" --fork --print-pid)
DBUS_SYSTEM_BUS_ADDRESS="unix:path=$cartella/bus"
export DBUS_SYSTEM_BUS_ADDRESS

# The rule: every question about morvel's action is written down, and the
# answer is the word in "risposta": si, no, or anything else for no decision
# (then the action's own default applies: the user's password, and with no
# agent here nobody can give it).
cp "$azione" "$cartella/azioni/"
cat > "$cartella/regole/10-morvel-prova.rules" <<EOF
polkit.addRule(function (azione, soggetto) {
  if (azione.id != "app.morvel.verifica") return polkit.Result.NOT_HANDLED;
  polkit.spawn(["/bin/sh", "-c", "echo " + soggetto.user + " >> $cartella/spia/domande"]);
  var r = "";
  try { r = polkit.spawn(["/bin/cat", "$cartella/spia/risposta"]).trim(); } catch (e) {}
  if (r == "si") return polkit.Result.YES;
  if (r == "no") return polkit.Result.NO;
  return polkit.Result.NOT_HANDLED;
});
EOF
chmod 644 "$cartella/azioni/"* "$cartella/regole/"*

if [ "$MORVEL_POLKIT_SPAZIO" = privato ]; then
  mount --bind "$cartella/regole" "$regole_sistema"
  mount --bind "$cartella/azioni" "$azioni_sistema"
  echo "polkit: regola e azione di prova in uno spazio di mount privato"
else
  for f in "$regole_sistema/10-morvel-prova.rules" "$azioni_sistema/app.morvel.verifica.policy"; do
    [ -e "$f" ] && salta "$f esiste già e non lo sovrascrivo"
  done
  echo "polkit: nessuno spazio di mount privato; regola e azione di prova installate"
  echo "polkit: in $regole_sistema e $azioni_sistema, rimosse alla fine"
  installati="$regole_sistema/10-morvel-prova.rules $azioni_sistema/app.morvel.verifica.policy"
  cp "$cartella/regole/10-morvel-prova.rules" "$regole_sistema/"
  cp "$cartella/azioni/app.morvel.verifica.policy" "$azioni_sistema/"
fi

"$polkitd" > "$cartella/polkitd.log" 2>&1 &
polkit_pid=$!
pronto=""
for _ in $(seq 1 100); do
  if dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.PolicyKit1 2>/dev/null |
      grep -q "boolean true"; then
    pronto=1
    break
  fi
  kill -0 "$polkit_pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$pronto" ]; then
  cat "$cartella/polkitd.log"
  salta "polkitd non risponde sul bus di sistema privato"
fi

# The program and the keyring wrapper are copied where nobody can read them.
cp "$1" "$cartella/programma"
cp "$qui/con_portachiavi.sh" "$cartella/con_portachiavi.sh"
chmod 755 "$cartella/programma" "$cartella/con_portachiavi.sh"
shift
esito=0
runuser -u nobody -- env -i PATH=/usr/local/bin:/usr/bin:/bin \
  DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS" \
  MORVEL_PROVA_POLKIT="$cartella/spia" \
  ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
  "$cartella/con_portachiavi.sh" "$cartella/programma" "$@" || esito=$?
if [ "$esito" -ne 0 ]; then
  echo "--- polkitd ---"
  cat "$cartella/polkitd.log"
fi
exit "$esito"
