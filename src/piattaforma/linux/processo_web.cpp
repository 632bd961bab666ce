// The page's web process dying: the interface is loaded again and the user is
// told, in a native message box (the page that could show a notice is the
// one that died).

#include "ospite/crolli_pagina.hpp"
#include "ospite_gtk.hpp"
#include "prova.hpp"

namespace morvel {

namespace {

void su_risposta_avviso(GtkDialog *avviso, gint, gpointer) {
  gtk_widget_destroy(GTK_WIDGET(avviso));
}

} // namespace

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
