// The file and place commands: argument reading; the bodies come with the
// file and place service.

#include "corpi.hpp"

namespace morvel {

// Every body reads its arguments by name and throws the values away, then answers with
// `non_ancora_disponibile(a)`. The reads still record which arguments each command takes and of
// what kind: text, `u64`, `u32`, or an optional one.
Risposta corpo_file_leggi(const Argomenti &a, ContestoComando &) {
  (void)a.testo("percorso");
  return non_ancora_disponibile(a);
}

Risposta corpo_luogo_leggi(const Argomenti &a, ContestoComando &) {
  (void)a.testo("cartella");
  (void)a.testo("percorso");
  return non_ancora_disponibile(a);
}

Risposta corpo_luogo_elenca(const Argomenti &a, ContestoComando &) {
  (void)a.testo("cartella");
  (void)a.testo("sotto");
  return non_ancora_disponibile(a);
}

Risposta corpo_file_morvel_in(const Argomenti &a, ContestoComando &) {
  (void)a.testo("cartella");
  return non_ancora_disponibile(a);
}

Risposta corpo_luogo_sottocartelle_morvel(const Argomenti &a, ContestoComando &) {
  (void)a.testo("cartella");
  return non_ancora_disponibile(a);
}

// "profondita" is read as an optional `u32`, not as text.
Risposta corpo_cerca_bunch(const Argomenti &a, ContestoComando &) {
  (void)a.testo("cartella");
  (void)a.u32_opz("profondita");
  return non_ancora_disponibile(a);
}

Risposta corpo_in_cartella_google_drive(const Argomenti &a, ContestoComando &) {
  (void)a.testo("percorso");
  return non_ancora_disponibile(a);
}

// This command and `corpo_cartella_telefono` read no argument at all.
Risposta corpo_cartelle_drive(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

Risposta corpo_cartella_telefono(const Argomenti &a, ContestoComando &) {
  return non_ancora_disponibile(a);
}

// "posizione" and "lunghezzaVista" are both required `u64` values here.
Risposta corpo_file_accoda(const Argomenti &a, ContestoComando &) {
  (void)a.testo("percorso");
  (void)a.u64("posizione");
  (void)a.testo("dati");
  (void)a.u64("lunghezzaVista");
  return non_ancora_disponibile(a);
}

// Unlike in `corpo_file_accoda`, "lunghezzaVista" is optional here and there is no "posizione".
Risposta corpo_file_sostituisci(const Argomenti &a, ContestoComando &) {
  (void)a.testo("percorso");
  (void)a.testo("dati");
  (void)a.u64_opz("lunghezzaVista");
  return non_ancora_disponibile(a);
}

Risposta corpo_luogo_scrivi_se_non_esiste(const Argomenti &a, ContestoComando &) {
  (void)a.testo("cartella");
  (void)a.testo("percorso");
  (void)a.testo("dati");
  return non_ancora_disponibile(a);
}

Risposta corpo_file_distruggi(const Argomenti &a, ContestoComando &) {
  (void)a.testo("percorso");
  return non_ancora_disponibile(a);
}

} // namespace morvel
