// The page's web process dying: the interface is loaded again and the user is
// told, in a native message box (the page that could show a notice is the
// one that died).

#include "ospite/crolli_pagina.hpp"
#include "ospite_gtk.hpp"
#include "ponte_browser/richieste_ponte.hpp"
#include "prova.hpp"

#include <memory>
#include <string>

namespace morvel {

namespace {

void su_risposta_avviso(GtkDialog *avviso, gint, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(avviso));
}

struct Rinnovo {
  OspiteGtk *ospite;
  std::string rotta;
};

gboolean rinnova_ora(gpointer dati) {
  std::unique_ptr<Rinnovo> r(static_cast<Rinnovo *>(dati));
  OspiteGtk &ospite = *r->ospite;
  WebKitWebView *vecchia = ospite.vista();
  GtkWindow *finestra = ospite.finestra();
  if (vecchia == nullptr || finestra == nullptr || ospite.in_uscita()) return G_SOURCE_REMOVE;
  // A new view in place of the old one: destroying the old view ends its web
  // process and the page's heap with it. The new view shares the context
  // (storage, schemes), the injected scripts and the settings.
  WebKitWebView *nuova = crea_vista(ospite, webkit_web_view_get_context(vecchia),
                                    webkit_web_view_get_user_content_manager(vecchia),
                                    webkit_web_view_get_settings(vecchia));
  richieste_ponte().pagina_persa();
  ospite.imposta_finestra(finestra, nuova);
  gtk_container_remove(GTK_CONTAINER(finestra), GTK_WIDGET(vecchia));
  gtk_container_add(GTK_CONTAINER(finestra), GTK_WIDGET(nuova));
  std::string pagina =
      std::string(origine_app) + "/" + std::string(ospite.contesto().finestra.pagina) + r->rotta;
  webkit_web_view_load_uri(nuova, pagina.c_str());
  gtk_widget_show(GTK_WIDGET(nuova));
  gtk_widget_grab_focus(GTK_WIDGET(nuova));
  return G_SOURCE_REMOVE;
}

} // namespace

void OspiteGtk::rinnova_pagina(const std::string &rotta) {
  // From the main loop, so that the answer of the call that asked for it is
  // handed over first.
  g_idle_add(rinnova_ora, new Rinnovo{this, rotta});
}

void avvisa(OspiteGtk &ospite, const std::string &testo) {
  registra_avviso_prova(testo);
  GtkWidget *avviso =
      gtk_message_dialog_new(ospite.finestra(), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_OK, "%s", testo.c_str());
  gtk_window_set_title(GTK_WINDOW(avviso), std::string(ospite.contesto().identita.nome).c_str());
  g_signal_connect(avviso, "response", G_CALLBACK(su_risposta_avviso), nullptr);
  // Shown without waiting for it: the main loop keeps serving the new page.
  gtk_widget_show(avviso);
}

void su_processo_web_terminato(WebKitWebView *vista, WebKitWebProcessTerminationReason motivo,
                               gpointer dati) {
  auto *ospite = static_cast<OspiteGtk *>(dati);
  // Whatever the page was answering, it answers no more.
  richieste_ponte().pagina_persa();
  // Ended on purpose (the view is going away): nothing to recover.
  if (motivo == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || ospite->in_uscita()) return;
  static CrolliPagina crolli;
  auto dopo =
      crolli.crollo(motivo == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? MotivoCrollo::memoria
                                                                       : MotivoCrollo::errore,
                    CrolliPagina::Orologio::now());
  if (dopo.ricarica) {
    std::string pagina =
        std::string(origine_app) + "/" + std::string(ospite->contesto().finestra.pagina);
    webkit_web_view_load_uri(vista, pagina.c_str());
  }
  avvisa(*ospite, dopo.avviso);
}

} // namespace morvel
