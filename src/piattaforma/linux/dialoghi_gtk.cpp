// Native dialogs: the page's alert and confirm, and the file dialogs. All are
// asynchronous: the main loop keeps serving the window and the command
// channel while they show.

#include "ospite_gtk.hpp"

#include "ospite/cartella_dialogo.hpp"

#include <memory>
#include <string>

namespace morvel {

namespace {

// Answer handler for the box built in su_dialogo_script; `dati` is the reference to the WebKit
// dialog taken when the signal was connected, and it is released here after the answer is set and
// the dialog closed.
void su_risposta_messaggio(GtkDialog *messaggio, gint risposta, gpointer dati) {
  auto *dialogo = static_cast<WebKitScriptDialog *>(dati);
  if (webkit_script_dialog_get_dialog_type(dialogo) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    // True only when the user picks "Ok"; closing the box counts as cancel.
    webkit_script_dialog_confirm_set_confirmed(dialogo, risposta == GTK_RESPONSE_OK);
  }
  // Closing lets the page's alert or confirm call return, so the confirmed value is set before it.
  webkit_script_dialog_close(dialogo);
  webkit_script_dialog_unref(dialogo);
  gtk_widget_destroy(GTK_WIDGET(messaggio));
}

// Save takes precedence over the folder flag: a save request with `cartella` set still opens a
// save dialog.
GtkFileChooserAction azione(const OpzioniDialogo &o, bool salva) {
  if (salva) return GTK_FILE_CHOOSER_ACTION_SAVE;
  return o.cartella ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
}

/** The folder of the last choice, for the next dialog; this process only. */
std::string &ultima_cartella() {
  // Function-local static: one remembered folder per process, empty until an accepted choice gives
  // one.
  static std::string ultima;
  return ultima;
}

// Also false for a path that does not exist, so a missing default path is never taken as a folder.
bool e_cartella(const std::string &p) { return g_file_test(p.c_str(), G_FILE_TEST_IS_DIR); }

// Heap-held from mostra_dialogo_file until su_risposta_file takes it over; the Rif keeps the
// native dialog alive while it shows.
struct DialogoInCorso {
  Rif<GtkFileChooserNative> dialogo;
  bool cartella;
  bool multipla;
  std::function<void(nlohmann::json)> fatto;
};

// The unique_ptr frees the record, and with it the dialog reference, when this handler ends, after
// `fatto` has run.
void su_risposta_file(GtkNativeDialog *nativo, gint risposta, gpointer dati) {
  std::unique_ptr<DialogoInCorso> corso(static_cast<DialogoInCorso *>(dati));
  // Cancel, closing the dialog, or an accept with no file all answer null.
  nlohmann::json scelta = nullptr;
  if (risposta == GTK_RESPONSE_ACCEPT) {
    GSList *file = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(nativo));
    nlohmann::json percorsi = nlohmann::json::array();
    for (GSList *f = file; f != nullptr; f = f->next) {
      percorsi.push_back(static_cast<const char *>(f->data));
    }
    g_slist_free_full(file, g_free);
    // Only the first path decides the remembered folder; an empty result from
    // cartella_da_ricordare keeps the previous one.
    if (!percorsi.empty()) {
      auto ricordata = cartella_da_ricordare(percorsi.front().get<std::string>(), corso->cartella);
      if (!ricordata.empty()) ultima_cartella() = std::move(ricordata);
    }
    // Multiple answers an array even for one path; otherwise the first path alone, e.g.
    // ["/a/b.txt"] gives "/a/b.txt".
    if (corso->multipla) {
      scelta = std::move(percorsi);
    } else if (!percorsi.empty()) {
      scelta = percorsi.front();
    }
  }
  gtk_native_dialog_destroy(nativo);
  corso->fatto(std::move(scelta));
}

} // namespace

gboolean su_dialogo_script(WebKitWebView *, WebKitScriptDialog *dialogo, gpointer dati) {
  auto tipo = webkit_script_dialog_get_dialog_type(dialogo);
  // FALSE leaves the other dialog types to WebKit's default handling.
  if (tipo != WEBKIT_SCRIPT_DIALOG_ALERT && tipo != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  auto *ospite = static_cast<OspiteGtk *>(dati);
  bool conferma = tipo == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  GtkWidget *messaggio = gtk_message_dialog_new(
      ospite->finestra(),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      conferma ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      conferma ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s",
      webkit_script_dialog_get_message(dialogo));
  gtk_window_set_title(GTK_WINDOW(messaggio),
                       std::string(ospite->contesto().identita.nome).c_str());
  // This reference is matched by the unref in su_risposta_messaggio.
  g_signal_connect(messaggio, "response", G_CALLBACK(su_risposta_messaggio),
                   webkit_script_dialog_ref(dialogo));
  gtk_widget_show(messaggio);
  // TRUE tells WebKit the dialog is handled here; the page's call waits for the close in
  // su_risposta_messaggio.
  return TRUE;
}

void mostra_dialogo_file(GtkWindow *finestra, const OpzioniDialogo &opzioni, bool salva,
                         std::function<void(nlohmann::json)> fatto) {
  auto *nativo = gtk_file_chooser_native_new(opzioni.titolo.c_str(), finestra,
                                             azione(opzioni, salva), nullptr, nullptr);
  auto *scelta = GTK_FILE_CHOOSER(nativo);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(nativo), TRUE);
  // Restricted to local files, so the chosen entries come back as plain filenames.
  gtk_file_chooser_set_local_only(scelta, TRUE);
  if (salva) {
    // Replacing an existing file needs the user's word.
    gtk_file_chooser_set_do_overwrite_confirmation(scelta, TRUE);
    gtk_file_chooser_set_create_folders(scelta, TRUE);
  } else {
    // Multiple selection applies only to opening; a save dialog never allows it.
    gtk_file_chooser_set_select_multiple(scelta, opzioni.multipla);
  }
  DoveAprire dove{opzioni.percorso_predefinito, salva, ultima_cartella(), g_get_home_dir()};
  auto iniziale = cartella_iniziale(dove, e_cartella);
  if (!iniziale.empty()) gtk_file_chooser_set_current_folder(scelta, iniziale.c_str());
  // A default path that is not an existing folder supplies only its base name, e.g.
  // "/home/u/note.csv" gives "note.csv".
  if (salva && opzioni.percorso_predefinito && !opzioni.percorso_predefinito->empty() &&
      !e_cartella(*opzioni.percorso_predefinito)) {
    TestoG nome(g_path_get_basename(opzioni.percorso_predefinito->c_str()));
    gtk_file_chooser_set_current_name(scelta, nome.get());
  }
  for (const auto &f : opzioni.filtri) {
    GtkFileFilter *filtro = gtk_file_filter_new();
    gtk_file_filter_set_name(filtro, f.nome.c_str());
    for (const auto &e : f.estensioni) {
      std::string schema = "*." + e;
      gtk_file_filter_add_pattern(filtro, schema.c_str());
      // Each extension matches in lower and upper case, e.g. "csv" adds "*.csv" and "*.CSV"; "*"
      // gives "*.*" once, since its upper-case form is the same.
      if (schema != "*.*") {
        TestoG maiuscolo(g_ascii_strup(schema.c_str(), -1));
        gtk_file_filter_add_pattern(filtro, maiuscolo.get());
      }
    }
    gtk_file_chooser_add_filter(scelta, filtro);
  }
  // Folder and multiple flags are kept only for opening, so a save always answers one path.
  auto *corso = new DialogoInCorso{Rif<GtkFileChooserNative>(nativo), opzioni.cartella && !salva,
                                   opzioni.multipla && !salva, std::move(fatto)};
  g_signal_connect(nativo, "response", G_CALLBACK(su_risposta_file), corso);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(nativo));
}

} // namespace morvel
