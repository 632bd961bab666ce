// The test build: WebKitWebDriver may drive the window, the command channel
// has two test-only names, and native dialogs can be answered from the
// environment. Never linked into a normal build.
//
//   "prova:chiudi"        closes window "main" as the window manager's close
//                         button does (through the close handler) → null
//   "prova:byte" {n}      answers n bytes (byte i = i mod 256) → ArrayBuffer
//   "prova:avvisi"        the native messages shown so far, oldest first
//                         → list of texts (each also written on standard
//                         error, as is every page the view finishes loading)
//   MORVEL_PROVA_DIALOGHI a folder: an open-folder dialog answers it, an
//                         open-file dialog its first file that fits the
//                         filters (all of them when multiple), a save dialog
//                         the proposed name inside it

#include "../ospite_gtk.hpp"
#include "../prova.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace morvel {

namespace {

// Main thread only, like the messages themselves.
std::vector<std::string> &avvisi() {
  static std::vector<std::string> tutti;
  return tutti;
}

WebKitWebView *su_crea_vista(WebKitAutomationSession *, gpointer dati) {
  // The one view was created controlled by automation; the driver gets it.
  return static_cast<OspiteGtk *>(dati)->vista();
}

void su_automazione(WebKitWebContext *, WebKitAutomationSession *sessione, gpointer dati) {
  auto *ospite = static_cast<OspiteGtk *>(dati);
  auto *info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(ospite->contesto().identita.nome).c_str());
  webkit_application_info_set_version(info, 0, 1, 1);
  webkit_automation_session_set_application_info(sessione, info);
  webkit_application_info_unref(info);
  g_signal_connect(sessione, "create-web-view", G_CALLBACK(su_crea_vista), ospite);
}

gboolean chiudi_finestra(gpointer dati) {
  auto *ospite = static_cast<OspiteGtk *>(dati);
  if (ospite->finestra() != nullptr) gtk_window_close(ospite->finestra());
  return G_SOURCE_REMOVE;
}

void dopo_il_disegno(GdkFrameClock *orologio, gpointer) {
  g_signal_handlers_disconnect_by_func(orologio, reinterpret_cast<gpointer>(dopo_il_disegno),
                                       nullptr);
  std::fputs("disegnato\n", stderr);
  if (g_strcmp0(g_getenv("MORVEL_PROVA_TEMPI"), "esci") == 0) std::_Exit(0);
}

void su_caricamento(WebKitWebView *vista, WebKitLoadEvent evento, gpointer) {
  if (evento != WEBKIT_LOAD_FINISHED) return;
  g_signal_handlers_disconnect_by_func(vista, reinterpret_cast<gpointer>(su_caricamento), nullptr);
  GdkFrameClock *orologio = gtk_widget_get_frame_clock(GTK_WIDGET(vista));
  if (orologio == nullptr) return;
  g_signal_connect(orologio, "after-paint", G_CALLBACK(dopo_il_disegno), nullptr);
  gtk_widget_queue_draw(GTK_WIDGET(vista));
}

bool adatto(const std::filesystem::path &p, const OpzioniDialogo &o) {
  if (o.filtri.empty()) return true;
  std::string estensione = p.extension().string();
  if (!estensione.empty()) estensione.erase(0, 1);
  for (const auto &f : o.filtri) {
    for (const auto &e : f.estensioni) {
      if (e == "*" || g_ascii_strcasecmp(e.c_str(), estensione.c_str()) == 0) return true;
    }
  }
  return false;
}

} // namespace

// The driver reaches the app through the inspector server it asked for.
void prepara_ambiente() {}

bool automazione_attiva() { return g_getenv("WEBKIT_INSPECTOR_SERVER") != nullptr; }

void prepara_automazione(WebKitWebContext *contesto_web, OspiteGtk &ospite) {
  webkit_web_context_set_automation_allowed(contesto_web, TRUE);
  g_signal_connect(contesto_web, "automation-started", G_CALLBACK(su_automazione), &ospite);
}

void misura_primo_disegno(GtkWindow *, WebKitWebView *vista) {
  if (g_getenv("MORVEL_PROVA_TEMPI") == nullptr) return;
  g_signal_connect(vista, "load-changed", G_CALLBACK(su_caricamento), nullptr);
}

bool smista_nome_prova(const std::string &nome, const Carico &carico, OspiteGtk &ospite,
                       Risolutore risolvi) {
  if (nome == "prova:chiudi") {
    // After the answer, as a click on the close button would come.
    g_idle_add(chiudi_finestra, &ospite);
    risolvi(nlohmann::json(nullptr));
    return true;
  }
  if (nome == "prova:avvisi") {
    risolvi(nlohmann::json(avvisi()));
    return true;
  }
  if (nome == "prova:byte") {
    try {
      Argomenti a(nome, carico);
      auto n = a.u64("n");
      if (n > 256u * 1024u * 1024u) throw ErroreArgomenti("prova:byte: al massimo 256 MiB");
      Byte b(n);
      for (size_t i = 0; i < b.size(); ++i)
        b[i] = static_cast<std::uint8_t>(i);
      risolvi(std::move(b));
    } catch (const ErroreArgomenti &e) {
      risolvi(Rifiuto{e.what()});
    }
    return true;
  }
  return false;
}

void registra_avviso_prova(const std::string &testo) {
  avvisi().push_back(testo);
  std::fprintf(stderr, "avviso: %s\n", testo.c_str());
}

void segui_caricamenti_prova(WebKitWebView *vista) {
  g_signal_connect(vista, "load-changed",
                   G_CALLBACK(+[](WebKitWebView *v, WebKitLoadEvent evento, gpointer) {
                     if (evento != WEBKIT_LOAD_FINISHED) return;
                     const char *uri = webkit_web_view_get_uri(v);
                     std::fprintf(stderr, "pagina caricata: %s\n", uri != nullptr ? uri : "");
                   }),
                   nullptr);
}

std::optional<nlohmann::json> risposta_dialogo_prova(const OpzioniDialogo &opzioni, bool salva) {
  const char *cartella = g_getenv("MORVEL_PROVA_DIALOGHI");
  if (cartella == nullptr || *cartella == '\0') return std::nullopt;
  namespace fs = std::filesystem;
  fs::path radice(cartella);
  if (salva) {
    fs::path proposto(opzioni.percorso_predefinito.value_or("senza-nome"));
    return (radice / proposto.filename()).string();
  }
  if (opzioni.cartella) {
    if (opzioni.multipla) return nlohmann::json::array({radice.string()});
    return radice.string();
  }
  std::vector<std::string> file;
  std::error_code e;
  for (const auto &voce : fs::directory_iterator(radice, e)) {
    if (voce.is_regular_file() && adatto(voce.path(), opzioni)) {
      file.push_back(voce.path().string());
    }
  }
  std::sort(file.begin(), file.end());
  if (opzioni.multipla) return nlohmann::json(file);
  if (file.empty()) return nlohmann::json(nullptr);
  return file.front();
}

} // namespace morvel
