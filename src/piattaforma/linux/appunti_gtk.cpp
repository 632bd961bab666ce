// The system clipboard (the CLIPBOARD selection) for the page's copied
// secrets. The page's own clipboard cannot do the later clearing here: the
// web view reads back only what the page itself wrote, and answers an empty
// text for what another program holds, so a clipboard manager that took
// over the secret would keep it for ever. These run on the main thread and
// never wait in a nested loop.

#include "ospite/testo_segreto.hpp"
#include "ospite_gtk.hpp"

#include <cstring>
#include <memory>

namespace morvel {

namespace {

GtkClipboard *appunti_di_sistema() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

// The hint clipboard-history managers (Klipper, and the others that follow
// it) honour: a copy offered with it is pasted as usual but never recorded
// in their history, where it would outlive the clearing.
constexpr const char *suggerimento_segreto = "x-kde-passwordManagerHint";
constexpr guint info_testo = 0;
constexpr guint info_suggerimento = 1;

// What this process offers while it holds the clipboard; wiped when another
// program (or a clearing) takes it.
struct Offerto {
  std::string testo;
};

void consegna(GtkClipboard *, GtkSelectionData *selezione, guint info, gpointer dati) {
  if (info == info_suggerimento) {
    static constexpr char valore[] = "secret";
    gtk_selection_data_set(selezione, gtk_selection_data_get_target(selezione), 8,
                           reinterpret_cast<const guchar *>(valore), sizeof valore - 1);
    return;
  }
  const auto &testo = static_cast<Offerto *>(dati)->testo;
  gtk_selection_data_set_text(selezione, testo.data(), static_cast<gint>(testo.size()));
}

void rilascia(GtkClipboard *, gpointer dati) {
  auto *offerto = static_cast<Offerto *>(dati);
  azzera(offerto->testo);
  delete offerto;
}

struct Confronto {
  std::string testo;
  std::function<void(bool)> fatto;
};

void su_testo_attuale(GtkClipboard *appunti, const gchar *attuale, gpointer dati) {
  std::unique_ptr<Confronto> confronto(static_cast<Confronto *>(dati));
  // No text at all (empty, an image, an owner that did not answer) is not
  // the secret: what the user put there stays.
  bool uguale = attuale != nullptr && uguali_a_tempo_costante(attuale, confronto->testo);
  // GTK frees this copy right after the call; it goes wiped.
  if (attuale != nullptr) azzera_memoria(const_cast<gchar *>(attuale), std::strlen(attuale));
  azzera(confronto->testo);
  // Taking the clipboard with an empty text also empties a clipboard
  // manager's copy, and wipes this process's own offer.
  if (uguale) gtk_clipboard_set_text(appunti, "", 0);
  confronto->fatto(uguale);
}

} // namespace

bool scrivi_appunti_sistema(const std::string &testo, bool segreto) {
  GtkTargetList *lista = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_text_targets(lista, info_testo);
  if (segreto) {
    gtk_target_list_add(lista, gdk_atom_intern_static_string(suggerimento_segreto), 0,
                        info_suggerimento);
  }
  gint quanti = 0;
  GtkTargetEntry *voci = gtk_target_table_new_from_list(lista, &quanti);
  gtk_target_list_unref(lista);
  auto *offerto = new Offerto{testo};
  bool preso = gtk_clipboard_set_with_data(appunti_di_sistema(), voci, static_cast<guint>(quanti),
                                           consegna, rilascia, offerto) != FALSE;
  gtk_target_table_free(voci, quanti);
  // On failure GTK forgets the callbacks: the offer is ours to wipe.
  if (!preso) rilascia(nullptr, offerto);
  return preso;
}

void svuota_appunti_sistema_se(std::string testo, std::function<void(bool)> fatto) {
  auto *confronto = new Confronto{std::move(testo), std::move(fatto)};
  // Asynchronous: the answer comes from the main loop, whoever holds the
  // clipboard; GTK calls back once, with null when the owner does not answer.
  gtk_clipboard_request_text(appunti_di_sistema(), su_testo_attuale, confronto);
}

bool OspiteGtk::scrivi_appunti(const std::string &testo, bool segreto) {
  return scrivi_appunti_sistema(testo, segreto);
}

void OspiteGtk::svuota_appunti_se(std::string testo, std::function<void(bool)> fatto) {
  svuota_appunti_sistema_se(std::move(testo), std::move(fatto));
}

} // namespace morvel
