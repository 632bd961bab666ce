// Desktop application on GTK 3 + WebKitGTK: start-up, window "main", exit
// control.

#include "ospite/avvio.hpp"
#include "ospite/comandi.hpp"
#include "ospite/contesto_app.hpp"
#include "ospite/istanza_unica.hpp"
#include "ospite_gtk.hpp"
#include "ponte_browser/richieste_ponte.hpp"
#include "prova.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <glib-unix.h>
#include <memory>
#include <pthread.h>
#include <string>

namespace morvel {

namespace {

[[noreturn]] void avvio_fallito(const std::string &motivo) {
  std::fprintf(stderr, "avvio di morvel non riuscito: %s\n", motivo.c_str());
  std::exit(1);
}

// The context is built on a thread of its own with an 8 MiB stack, whatever
// the main thread's stack limit is.
ContestoApp contesto_su_filo_dedicato() {
  struct Lavoro {
    std::unique_ptr<ContestoApp> contesto;
    std::string errore;
  } lavoro;
  pthread_attr_t attributi;
  if (pthread_attr_init(&attributi) != 0) avvio_fallito("filo del contesto non disponibile");
  pthread_attr_setstacksize(&attributi, 8u * 1024u * 1024u);
  pthread_t filo;
  int esito = pthread_create(
      &filo, &attributi,
      [](void *dati) -> void * {
        auto *l = static_cast<Lavoro *>(dati);
        try {
          l->contesto = std::make_unique<ContestoApp>(costruisci_contesto_app(file_incorporati()));
        } catch (const std::exception &e) {
          l->errore = e.what();
        }
        return nullptr;
      },
      &lavoro);
  pthread_attr_destroy(&attributi);
  if (esito != 0) avvio_fallito("filo del contesto non disponibile");
  pthread_join(filo, nullptr);
  if (!lavoro.contesto) {
    std::fprintf(stderr, "contesto dell'applicazione non valido: %s\n", lavoro.errore.c_str());
    std::exit(101);
  }
  return *lavoro.contesto;
}

std::string cartella_utente(const gchar *base, const ContestoApp &contesto) {
  return std::string(base) + "/" + std::string(contesto.identita.identificatore);
}

GList *icone(const ContestoApp &contesto) {
  GList *lista = nullptr;
  for (const char *nome : {"/icona-32.png", "/icona-192.png", "/icona-512.png"}) {
    const auto *file = cerca_file(contesto.file, nome);
    if (file == nullptr) continue;
    auto dati = decomprimi(file->compresso);
    if (!dati) continue;
    Rif<GdkPixbufLoader> lettore(gdk_pixbuf_loader_new());
    bool ok = gdk_pixbuf_loader_write(lettore.get(), reinterpret_cast<const guchar *>(dati->data()),
                                      dati->size(), nullptr) &&
              gdk_pixbuf_loader_close(lettore.get(), nullptr);
    GdkPixbuf *immagine = ok ? gdk_pixbuf_loader_get_pixbuf(lettore.get()) : nullptr;
    if (immagine != nullptr) lista = g_list_append(lista, g_object_ref(immagine));
  }
  return lista;
}

WebKitWebContext *crea_contesto_web(OspiteGtk &ospite, const std::string &dati,
                                    const std::string &cache) {
  // One persistent store for the page: local storage and IndexedDB (settings,
  // the device registry) survive restarts.
  std::string archivio = dati + "/webkit";
  Rif<WebKitWebsiteDataManager> gestore(WEBKIT_WEBSITE_DATA_MANAGER(
      g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", archivio.c_str(),
                   "base-cache-directory", cache.c_str(), nullptr)));
  WebKitMemoryPressureSettings *pressione = pressione_memoria_pagina();
  auto *contesto_web = WEBKIT_WEB_CONTEXT(
      g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", gestore.get(),
                   "memory-pressure-settings", pressione, nullptr));
  webkit_memory_pressure_settings_free(pressione);
  webkit_web_context_set_cache_model(contesto_web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  auto *sicurezza = webkit_web_context_get_security_manager(contesto_web);
  for (const char *schema : {"morvel", "ipc"}) {
    webkit_security_manager_register_uri_scheme_as_secure(sicurezza, schema);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sicurezza, schema);
  }
  registra_schema_app(contesto_web, ospite);
  registra_canale(contesto_web, ospite);
  g_signal_connect(contesto_web, "download-started", G_CALLBACK(su_scaricamento), &ospite);
  return contesto_web;
}

WebKitSettings *impostazioni_vista() {
  auto *s = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(s, FALSE);
  // The native side writes no log, and page messages carry secrets at times.
  webkit_settings_set_enable_write_console_messages_to_stdout(s, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(s, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(s, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(s, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(s, FALSE);
  return s;
}

gboolean su_chiusura_finestra(GtkWidget *, GdkEvent *, gpointer dati) {
  auto *ospite = static_cast<OspiteGtk *>(dati);
  if (ospite->in_uscita()) return FALSE;
  return su_evento_finestra(*ospite) ? TRUE : FALSE;
}

// The page (or the automation driver) asks to close its view.
void su_chiudi_vista(WebKitWebView *, gpointer dati) {
  auto *ospite = static_cast<OspiteGtk *>(dati);
  if (ospite->finestra() == nullptr) return;
  if (!ospite->in_uscita() && su_evento_finestra(*ospite)) return;
  gtk_widget_destroy(GTK_WIDGET(ospite->finestra()));
}

void su_finestra_distrutta(GtkWidget *, gpointer dati) {
  auto *ospite = static_cast<OspiteGtk *>(dati);
  ospite->imposta_finestra(nullptr, nullptr);
  // The last window is gone. Its close already went through the can-exit
  // flag in the close handler, so this exit request carries no new decision:
  // holding it now would leave a process with no window and no page to tell.
  if (!ospite->in_uscita()) ospite->esci(0);
}

// A new document starts loading: the page that listened to the browser
// extension is gone, and the bridge waits for the new one to say it listens.
void su_caricamento_pagina(WebKitWebView *, WebKitLoadEvent evento, gpointer) {
  if (evento == WEBKIT_LOAD_STARTED) richieste_ponte().pagina_persa();
}

} // namespace

WebKitWebView *crea_vista(OspiteGtk &ospite, WebKitWebContext *contesto_web,
                          WebKitUserContentManager *contenuti, WebKitSettings *impostazioni) {
  // Created controlled by automation in the test build under the driver: the
  // property can only be set at construction.
  auto *vista = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contesto_web,
                                             "settings", impostazioni, "user-content-manager",
                                             contenuti, "is-controlled-by-automation",
                                             automazione_attiva() ? TRUE : FALSE, nullptr));
  g_signal_connect(vista, "decide-policy", G_CALLBACK(su_decisione), &ospite);
  g_signal_connect(vista, "script-dialog", G_CALLBACK(su_dialogo_script), &ospite);
  g_signal_connect(vista, "permission-request", G_CALLBACK(su_permesso), &ospite);
  g_signal_connect(vista, "close", G_CALLBACK(su_chiudi_vista), &ospite);
  g_signal_connect(vista, "load-changed", G_CALLBACK(su_caricamento_pagina), nullptr);
  g_signal_connect(vista, "web-process-terminated", G_CALLBACK(su_processo_web_terminato), &ospite);
  segui_caricamenti_prova(vista);
  prepara_stampa_prova(vista);
  return vista;
}

namespace {

void crea_finestra(OspiteGtk &ospite, WebKitWebContext *contesto_web) {
  const auto &config = ospite.contesto().finestra;
  auto *finestra = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(finestra, std::string(config.titolo).c_str());
  gtk_window_set_default_size(finestra, config.larghezza, config.altezza);
  GdkGeometry minimo{};
  minimo.min_width = config.larghezza_minima;
  minimo.min_height = config.altezza_minima;
  gtk_window_set_geometry_hints(finestra, nullptr, &minimo, GDK_HINT_MIN_SIZE);
  if (config.centrata) gtk_window_set_position(finestra, GTK_WIN_POS_CENTER);
  if (GList *lista = icone(ospite.contesto())) {
    gtk_window_set_icon_list(finestra, lista);
    gtk_window_set_default_icon_list(lista);
    g_list_free_full(lista, g_object_unref);
  }

  Rif<WebKitUserContentManager> contenuti(webkit_user_content_manager_new());
  inietta_ospite(contenuti.get(), ospite.contesto().servizi);
  Rif<WebKitSettings> impostazioni(impostazioni_vista());
  auto *vista = crea_vista(ospite, contesto_web, contenuti.get(), impostazioni.get());
  gtk_container_add(GTK_CONTAINER(finestra), GTK_WIDGET(vista));

  g_signal_connect(finestra, "delete-event", G_CALLBACK(su_chiusura_finestra), &ospite);
  g_signal_connect(finestra, "destroy", G_CALLBACK(su_finestra_distrutta), &ospite);
  ospite.imposta_finestra(finestra, vista);

  std::string pagina =
      std::string(origine_app) + "/" + std::string(ospite.contesto().finestra.pagina);
  misura_primo_disegno(finestra, vista);
  webkit_web_view_load_uri(vista, pagina.c_str());
  gtk_widget_show_all(GTK_WIDGET(finestra));
  gtk_widget_grab_focus(GTK_WIDGET(vista));
}

// A request to end the process from outside the window (SIGTERM from the
// session or a terminal's Ctrl+C): an exit request without an exit code. While
// the page has work that would be lost, it is held and the page is told.
gboolean su_segnale_uscita(gpointer dati) {
  auto *ospite = static_cast<OspiteGtk *>(dati);
  if (!su_evento_app(*ospite, false)) ospite->esci(0);
  return G_SOURCE_CONTINUE;
}

gboolean esci_dal_ciclo(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

} // namespace

void OspiteGtk::sul_filo_principale(std::function<void()> lavoro) {
  auto *copia = new std::function<void()>(std::move(lavoro));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer dati) -> gboolean {
        (*static_cast<std::function<void()> *>(dati))();
        return G_SOURCE_REMOVE;
      },
      copia, [](gpointer dati) { delete static_cast<std::function<void()> *>(dati); });
}

void OspiteGtk::esci(int codice) {
  if (in_uscita_) return;
  in_uscita_ = true;
  codice_uscita_ = codice;
  // Handed to the main loop, so that the answer of the call that asked for
  // it is finished first.
  g_idle_add(esci_dal_ciclo, nullptr);
}

bool OspiteGtk::emetti(const std::string &nome, const nlohmann::json &dati) {
  if (vista_ == nullptr || in_uscita_) return false;
  consegna_evento(vista_, nome, dati);
  return true;
}

bool OspiteGtk::mostra_e_metti_a_fuoco() {
  if (finestra_ == nullptr) return false;
  gtk_widget_show(GTK_WIDGET(finestra_));
  gtk_window_present(finestra_);
  return true;
}

void OspiteGtk::dialogo(const OpzioniDialogo &opzioni, bool salva,
                        std::function<void(nlohmann::json)> fatto) {
  if (auto risposta = risposta_dialogo_prova(opzioni, salva)) {
    fatto(std::move(*risposta));
    return;
  }
  mostra_dialogo_file(finestra_, opzioni, salva, std::move(fatto));
}

void avvia_app(int argc, char **argv) {
  usa_allocatore_di_sistema(argv);
  prepara_ambiente();
  // What the application is made of, in this order: the file dialogs with the
  // native alert and confirm (the dialog handlers of the view), the extension
  // points "morvel-drive", "morvel-biometria" and "morvel-autofill" (on this
  // platform they have no commands, no page script and no start-up work, so
  // nothing is registered for them), the command handler (the "ipc" scheme),
  // the setup hook `prepara_app` and the window's close handler. They are
  // wired when the view and the window are built below; the command table is
  // checked first, so that a duplicate name stops the start.
  try {
    verifica_tabella(tabella_comandi());
  } catch (const std::exception &e) {
    avvio_fallito(e.what());
  }
  ContestoApp contesto = contesto_su_filo_dedicato();

  g_set_prgname(std::string(contesto.identita.nome).c_str());
  g_set_application_name(std::string(contesto.identita.nome).c_str());
  std::string dati = cartella_utente(g_get_user_data_dir(), contesto);
  std::string cache = cartella_utente(g_get_user_cache_dir(), contesto);

  // Two processes must never open the same web storage. A second start hands
  // over to the running one (which presents its window) and ends quietly.
  auto istanza = IstanzaUnica::prendi(dati);
  if (std::holds_alternative<IstanzaUnica::Occupata>(istanza)) {
    (void)avvisa_istanza_attiva(dati);
    std::exit(0);
  }
  if (const auto *errore = std::get_if<IstanzaUnica::Errore>(&istanza)) {
    avvio_fallito(errore->testo);
  }
  if (!crea_cartelle_private(cache))
    avvio_fallito("cartella della cache non disponibile (" + cache + ")");

  if (!gtk_init_check(&argc, &argv)) avvio_fallito("display non disponibile");

  static OspiteGtk ospite(contesto);
  Rif<WebKitWebContext> contesto_web(crea_contesto_web(ospite, dati, cache));
  // Allowed synchronously, before the main loop: the driver's session request
  // waits for it.
  if (automazione_attiva()) prepara_automazione(contesto_web.get(), ospite);
  crea_finestra(ospite, contesto_web.get());
  ascolta_istanze(dati, ospite);
  for (int segnale : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(segnale, su_segnale_uscita, &ospite);
  prepara_app(ospite);

  gtk_main();

  if (ospite.finestra() != nullptr) gtk_widget_destroy(GTK_WIDGET(ospite.finestra()));
  contesto_web.reset();
  std::exit(ospite.codice_uscita());
}

} // namespace morvel
