#pragma once
// Hooks of the test build (CMake option MORVEL_AUTOMAZIONE). A normal build
// links the inert versions: no automation, whatever WEBKIT_INSPECTOR_SERVER
// says, no test-only names on the command channel, no canned dialog answers,
// no printing without the print dialog.

#include "comando/argomenti.hpp"
#include "comando/risposta.hpp"
#include "piattaforma/applicazione.hpp"

#include <gtk/gtk.h>
#include <optional>
#include <string>
#include <webkit2/webkit2.h>

namespace morvel {

class OspiteGtk;

// Called first, before anything of WebKit runs. A normal build removes the
// remote-inspector variables from its environment: WebKit would otherwise open
// an inspector server on a TCP port by itself, through which any local
// process could read the page and the Bunches open in it.
void prepara_ambiente();

// True when this process is driven by WebKitWebDriver.
bool automazione_attiva();

// Allows automation on `contesto_web` before the main loop runs, and hands the
// driver the one view, which was created controlled by automation.
void prepara_automazione(WebKitWebContext *contesto_web, OspiteGtk &ospite);

// With MORVEL_PROVA_TEMPI set, writes "disegnato" on standard error once the
// page has loaded and the window has drawn a frame after it (and ends the
// process when the value is "esci"): the start-up benchmark times it.
void misura_primo_disegno(GtkWindow *finestra, WebKitWebView *vista);

// Test-only names on the command channel. False for any other name.
bool smista_nome_prova(const std::string &nome, const Carico &carico, OspiteGtk &ospite,
                       Risolutore risolvi);

// Keeps a native message the host shows, for the test-only name that lists
// them ("prova:avvisi"), and writes it on standard error, where a test can
// still read it when the driver has lost the page. Nothing in a normal build.
void registra_avviso_prova(const std::string &testo);

// Writes "pagina caricata: {address}" on standard error each time the view
// finishes loading a page, so a test can see the interface come back after
// its web process died. Nothing in a normal build.
void segui_caricamenti_prova(WebKitWebView *vista);

// With MORVEL_PROVA_STAMPA naming a file, the page's window.print() writes
// that PDF with no dialog, and "stampato: {file}" (or "stampa non riuscita:
// {reason}") on standard error once done. Nothing in a normal build, where
// printing always shows the print dialog.
void prepara_stampa_prova(WebKitWebView *vista);

// The answer of a native dialog taken from the test environment, or nothing
// (show the real dialog).
std::optional<nlohmann::json> risposta_dialogo_prova(const OpzioniDialogo &opzioni, bool salva);

} // namespace morvel
