// What the web view may do: navigation stays on the app's origin (outside
// links open in the default browser), downloads land in the user's Downloads
// folder, and the page may use the clipboard and nothing else it asks for.

#include "ospite/scaricamenti.hpp"
#include "ospite_gtk.hpp"

#include <string>
#include <string_view>

namespace morvel {

namespace {

bool della_app(std::string_view uri) { return uri.starts_with(std::string(origine_app) + "/"); }

// "blob:" URLs of the app's origin are its own downloads. They are only ever
// saved, never shown: a blob document that became the main frame would carry
// the app's origin while running whatever its bytes say.
bool scaricamento_della_app(std::string_view uri) {
  return uri.starts_with("blob:" + std::string(origine_app) + "/");
}

bool esterno_apribile(std::string_view uri) {
  return uri.starts_with("https://") || uri.starts_with("http://") || uri.starts_with("mailto:");
}

void apri_fuori(WebKitWebView *vista, const char *uri) {
  GtkWidget *alto = gtk_widget_get_toplevel(GTK_WIDGET(vista));
  GtkWindow *finestra = GTK_IS_WINDOW(alto) ? GTK_WINDOW(alto) : nullptr;
  // A browser that cannot be started is the desktop's business; the page
  // stays where it is either way.
  gtk_show_uri_on_window(finestra, uri, GDK_CURRENT_TIME, nullptr);
}

std::string cartella_scaricamenti() {
  const gchar *xdg = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string cartella = xdg != nullptr ? xdg : std::string(g_get_home_dir()) + "/Downloads";
  g_mkdir_with_parents(cartella.c_str(), 0700);
  return cartella;
}

gboolean su_destinazione(WebKitDownload *scaricamento, gchar *suggerito, gpointer) {
  auto percorso = riserva_file_nuovo(cartella_scaricamenti(),
                                     nome_scaricamento(suggerito != nullptr ? suggerito : ""));
  if (!percorso) {
    webkit_download_cancel(scaricamento);
    return TRUE;
  }
  // The file was just created empty and exclusively for this download.
  webkit_download_set_allow_overwrite(scaricamento, TRUE);
  TestoG uri(g_filename_to_uri(percorso->c_str(), nullptr, nullptr));
  if (uri.get() == nullptr) {
    webkit_download_cancel(scaricamento);
    return TRUE;
  }
  webkit_download_set_destination(scaricamento, uri.get());
  return TRUE;
}

} // namespace

gboolean su_decisione(WebKitWebView *vista, WebKitPolicyDecision *decisione,
                      WebKitPolicyDecisionType tipo, gpointer) {
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto *risposta = WEBKIT_RESPONSE_POLICY_DECISION(decisione);
    if (!webkit_response_policy_decision_is_mime_type_supported(risposta)) {
      webkit_policy_decision_download(decisione);
      return TRUE;
    }
    return FALSE;
  }
  auto *azione = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decisione));
  const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(azione));
  std::string_view u = uri != nullptr ? uri : "";
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (della_app(u) || u == "about:blank")) {
    webkit_policy_decision_use(decisione);
    return TRUE;
  }
  if (tipo == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && scaricamento_della_app(u)) {
    webkit_policy_decision_download(decisione);
    return TRUE;
  }
  // Anything else would put an outside page where the host's channel and
  // the app's storage are reachable: it opens in the default browser, and
  // the view never leaves the app. New windows are never created.
  webkit_policy_decision_ignore(decisione);
  if (esterno_apribile(u)) apri_fuori(vista, uri);
  return TRUE;
}

void su_scaricamento(WebKitWebContext *, WebKitDownload *scaricamento, gpointer) {
  g_signal_connect(scaricamento, "decide-destination", G_CALLBACK(su_destinazione), nullptr);
}

gboolean su_permesso(WebKitWebView *, WebKitPermissionRequest *richiesta, gpointer) {
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(richiesta)) {
    webkit_permission_request_allow(richiesta);
  } else {
    // Camera, microphone, location, notifications and the rest: the
    // interface needs none of them.
    webkit_permission_request_deny(richiesta);
  }
  return TRUE;
}

} // namespace morvel
