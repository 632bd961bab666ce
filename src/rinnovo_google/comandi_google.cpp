// Google sign-in and renewal commands: argument reading; the bodies come with
// the Google account work.

#include "comando/corpi.hpp"

namespace morvel {

Risposta corpo_oauth_desktop(const Argomenti &a, ContestoComando &) {
  (void)a.testo("urlBase");
  (void)a.testo("stato");
  (void)a.booleano_opz("sfondo");
  (void)a.testo_opz("account");
  return non_ancora_disponibile(a);
}

Risposta corpo_google_consenso(const Argomenti &a, ContestoComando &) {
  (void)a.testo("ambito");
  (void)a.testo("sfida");
  (void)a.testo("verificatore");
  (void)a.testo("stato");
  (void)a.testo_opz("account");
  (void)a.booleano_opz("scegli");
  return non_ancora_disponibile(a);
}

Risposta corpo_google_rinnova(const Argomenti &a, ContestoComando &) {
  (void)a.testo("account");
  return non_ancora_disponibile(a);
}

Risposta corpo_google_dimentica(const Argomenti &a, ContestoComando &) {
  (void)a.lista_testi("account");
  return non_ancora_disponibile(a);
}

} // namespace morvel
