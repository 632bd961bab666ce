// The normal build: no automation and no test hooks, whatever the
// environment says. WEBKIT_INSPECTOR_SERVER is also the developers' remote
// inspector variable; it must never open the app to a driver.

#include "../prova.hpp"

#include <glib.h>

namespace morvel {

void prepara_ambiente() {
  g_unsetenv("WEBKIT_INSPECTOR_SERVER");
  g_unsetenv("WEBKIT_INSPECTOR_HTTP_SERVER");
}

bool automazione_attiva() { return false; }

void prepara_automazione(WebKitWebContext *, OspiteGtk &) {}

void misura_primo_disegno(GtkWindow *, WebKitWebView *) {}

bool smista_nome_prova(const std::string &, const Carico &, OspiteGtk &, Risolutore) {
  return false;
}

void registra_avviso_prova(const std::string &) {}

void segui_caricamenti_prova(WebKitWebView *) {}

void prepara_stampa_prova(WebKitWebView *) {}

std::optional<nlohmann::json> risposta_dialogo_prova(const OpzioniDialogo &, bool) {
  return std::nullopt;
}

} // namespace morvel
