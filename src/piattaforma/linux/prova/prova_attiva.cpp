// The test build: WebKitWebDriver may drive the window, the command channel
// has test-only names, native dialogs can be answered from the environment,
// and printing can go to a PDF with no dialog. Never linked into a normal
// build.
//
//   "prova:chiudi"        closes window "main" as the window manager's close
//                         button does (through the close handler) → null
//   "prova:uscita"        whether a close would go ahead now (the page's
//                         can-exit flag as the host holds it) → boolean
//   "prova:byte" {n}      answers n bytes (byte i = i mod 256) → ArrayBuffer
//   "prova:stampa"        prints the page as it stands to MORVEL_PROVA_STAMPA's
//                         PDF, with no dialog (WebKit ignores window.print()
//                         under automation) → the file's name
//   "prova:avvisi"        the native messages shown so far, oldest first
//                         → list of texts (each also written on standard
//                         error, as is every page the view finishes loading)
//   MORVEL_PROVA_DIALOGHI a folder: an open-folder dialog answers it, an
//                         open-file dialog its first file that fits the
//                         filters (all of them when multiple), a save dialog
//                         the proposed name inside it
//   MORVEL_PROVA_STAMPA   an absolute file name: window.print() writes that
//                         PDF, with no dialog

#include "../ospite_gtk.hpp"
#include "../prova.hpp"
#include "ospite/stampa_prova.hpp"
#include "ospite/uscita.hpp"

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

// One print to the test build's PDF: where the answer goes once it ends.
struct Stampa {
  std::string pdf;
  Risolutore risolvi; // empty for a print the page asked for itself
  bool risposto = false;
};

void su_stampa_fallita(WebKitPrintOperation *, GError *errore, gpointer dati) {
  auto *stampa = static_cast<Stampa *>(dati);
  std::string motivo = errore != nullptr ? errore->message : "";
  std::fprintf(stderr, "stampa non riuscita: %s\n", motivo.c_str());
  if (stampa->risolvi && !stampa->risposto)
    stampa->risolvi(Rifiuto{"stampa non riuscita: " + motivo});
  stampa->risposto = true;
}

// Comes after "failed" too: the operation's last signal.
void su_stampa_finita(WebKitPrintOperation *operazione, gpointer dati) {
  auto *stampa = static_cast<Stampa *>(dati);
  if (!stampa->risposto) {
    std::fprintf(stderr, "stampato: %s\n", stampa->pdf.c_str());
    if (stampa->risolvi) stampa->risolvi(nlohmann::json(stampa->pdf));
  }
  delete stampa;
  g_object_unref(operazione);
}

// Prints to `pdf` through GTK's file printer, with no dialog; answers
// `risolvi`, when given, once the file is written.
void stampa_su_pdf(WebKitPrintOperation *operazione, const std::string &pdf, Risolutore risolvi) {
  g_object_ref(operazione);
  auto *stampa = new Stampa{pdf, std::move(risolvi)};
  g_signal_connect(operazione, "failed", G_CALLBACK(su_stampa_fallita), stampa);
  g_signal_connect(operazione, "finished", G_CALLBACK(su_stampa_finita), stampa);
  GError *errore = nullptr;
  gchar *indirizzo = g_filename_to_uri(pdf.c_str(), nullptr, &errore);
  if (indirizzo == nullptr) {
    su_stampa_fallita(operazione, errore, stampa);
    g_clear_error(&errore);
    su_stampa_finita(operazione, stampa);
    return;
  }
  GtkPrintSettings *impostazioni = gtk_print_settings_new();
  // GTK's file printer, by the name GTK itself gives it in this language.
  gtk_print_settings_set_printer(impostazioni, g_dgettext("gtk30", "Print to File"));
  gtk_print_settings_set(impostazioni, GTK_PRINT_SETTINGS_OUTPUT_URI, indirizzo);
  gtk_print_settings_set(impostazioni, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  webkit_print_operation_set_print_settings(operazione, impostazioni);
  g_object_unref(impostazioni);
  g_free(indirizzo);
  webkit_print_operation_print(operazione);
}

gboolean su_stampa(WebKitWebView *, WebKitPrintOperation *operazione, gpointer) {
  auto pdf = pdf_stampa_prova();
  if (!pdf) return FALSE;
  stampa_su_pdf(operazione, *pdf, nullptr);
  return TRUE;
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
  if (nome == "prova:stampa") {
    // WebKit ignores window.print() in a page driven by automation: the
    // driver asks here for the same print of the page as it stands.
    auto pdf = pdf_stampa_prova();
    if (!pdf || ospite.vista() == nullptr) {
      risolvi(Rifiuto{"prova:stampa: MORVEL_PROVA_STAMPA non indica un file"});
      return true;
    }
    WebKitPrintOperation *operazione = webkit_print_operation_new(ospite.vista());
    stampa_su_pdf(operazione, *pdf, std::move(risolvi));
    g_object_unref(operazione);
    return true;
  }
  if (nome == "prova:uscita") {
    risolvi(nlohmann::json(puo_uscire()));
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

void prepara_stampa_prova(WebKitWebView *vista) {
  auto pdf = pdf_stampa_prova();
  if (!pdf) return;
  g_signal_connect(vista, "print", G_CALLBACK(su_stampa), nullptr);
}

} // namespace morvel
