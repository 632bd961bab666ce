#pragma once
// The desktop host on GTK 3 + WebKitGTK: the pieces of the platform layer and
// the one object that ties them together. Main thread only.

#include "comando/risposta.hpp"
#include "gobject.hpp"
#include "ospite/contesto_app.hpp"
#include "piattaforma/applicazione.hpp"

#include <gtk/gtk.h>
#include <string>
#include <webkit2/webkit2.h>

namespace morvel {

class OspiteGtk final : public Applicazione {
public:
  explicit OspiteGtk(ContestoApp contesto) : contesto_(contesto) {}

  const ContestoApp &contesto() const { return contesto_; }

  // Window "main" and its one web view; null before creation and after the
  // window is gone.
  GtkWindow *finestra() const { return finestra_; }
  WebKitWebView *vista() const { return vista_; }
  void imposta_finestra(GtkWindow *finestra, WebKitWebView *vista) {
    finestra_ = finestra;
    vista_ = vista;
  }

  // The code the process ends with once the main loop returns.
  int codice_uscita() const { return codice_uscita_; }
  bool in_uscita() const { return in_uscita_; }

  void sul_filo_principale(std::function<void()> lavoro) override;
  void esci(int codice) override;
  bool emetti(const std::string &nome, const nlohmann::json &dati) override;
  bool mostra_e_metti_a_fuoco() override;
  void dialogo(const OpzioniDialogo &opzioni, bool salva,
               std::function<void(nlohmann::json)> fatto) override;
  bool scrivi_appunti(const std::string &testo, bool segreto) override;
  void svuota_appunti_se(std::string testo, std::function<void(bool)> fatto) override;
  void rinnova_pagina(const std::string &rotta) override;

private:
  ContestoApp contesto_;
  GtkWindow *finestra_ = nullptr;
  WebKitWebView *vista_ = nullptr;
  int codice_uscita_ = 0;
  bool in_uscita_ = false;
};

// The web view of window "main", with its handlers, not yet in the window.
WebKitWebView *crea_vista(OspiteGtk &ospite, WebKitWebContext *contesto_web,
                          WebKitUserContentManager *contenuti, WebKitSettings *impostazioni);

// The "morvel" scheme: the embedded files of the interface, with the host's
// content-security policy.
void registra_schema_app(WebKitWebContext *contesto_web, OspiteGtk &ospite);

// The "ipc" scheme: the command channel.
void registra_canale(WebKitWebContext *contesto_web, OspiteGtk &ospite);

// The frozen `window.__MORVEL_OSPITE__` injected at document start, with the
// frozen `window.__MORVEL_SERVIZI__` (the JSON `servizi`), and the call that
// hands the first an event.
void inietta_ospite(WebKitUserContentManager *contenuti, const std::string &servizi);
void consegna_evento(WebKitWebView *vista, const std::string &nome, const nlohmann::json &dati);

// The page's alert and confirm as native message boxes; asynchronous, no
// nested main loop.
gboolean su_dialogo_script(WebKitWebView *vista, WebKitScriptDialog *dialogo, gpointer ospite);

// The memory pressure settings of the page's web process (owned by the caller).
WebKitMemoryPressureSettings *pressione_memoria_pagina();

// A native message box over window "main" that does not wait for the user.
void avvisa(OspiteGtk &ospite, const std::string &testo);

// The page's web process died: load the interface again and tell the user.
void su_processo_web_terminato(WebKitWebView *vista, WebKitWebProcessTerminationReason motivo,
                               gpointer ospite);

// Native file dialogs owned by `finestra`; `fatto` runs once on the main loop.
void mostra_dialogo_file(GtkWindow *finestra, const OpzioniDialogo &opzioni, bool salva,
                         std::function<void(nlohmann::json)> fatto);

// The system clipboard (CLIPBOARD selection) for copied secrets: what
// Applicazione::scrivi_appunti and svuota_appunti_se do.
bool scrivi_appunti_sistema(const std::string &testo, bool segreto);
void svuota_appunti_sistema_se(std::string testo, std::function<void(bool)> fatto);

// Navigation kept to the app's origin; downloads to the Downloads folder;
// permissions the page may have.
gboolean su_decisione(WebKitWebView *vista, WebKitPolicyDecision *decisione,
                      WebKitPolicyDecisionType tipo, gpointer ospite);
void su_scaricamento(WebKitWebContext *contesto_web, WebKitDownload *scaricamento, gpointer);
gboolean su_permesso(WebKitWebView *vista, WebKitPermissionRequest *richiesta, gpointer);

// The socket through which a second start presents the running window.
// `avvisa_istanza_attiva` is called by the second process; `ascolta_istanze`
// by the first, once the window exists.
bool avvisa_istanza_attiva(const std::string &cartella_dati);
void ascolta_istanze(const std::string &cartella_dati, OspiteGtk &ospite);

// Starts the host again, once, with WebKit on the C allocator, whose freed
// blocks this program wipes. Called first thing: nothing is open yet.
void usa_allocatore_di_sistema(char **argv);

// Answers that hop back to the main thread before they touch WebKit.
Risolutore risolutore_per(WebKitURISchemeRequest *richiesta);

} // namespace morvel
