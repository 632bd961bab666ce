// Serving the names outside the table: reading the dialog options member by
// member, and the clipboard text, which is wiped as soon as it has been
// handed on.

#include "nomi_ospite.hpp"

#include "testo_segreto.hpp"

#include "comando/testo_utf8.hpp"

namespace morvel {

namespace {

// The six names this file answers. Every other name is left to the command table.
constexpr const char *apri = "plugin:dialog|open";
constexpr const char *salva = "plugin:dialog|save";
constexpr const char *fuoco = "plugin:window|focus";
constexpr const char *rinnova = "plugin:window|rinnova";
constexpr const char *scrivi_appunti = "plugin:clipboard|scrivi";
constexpr const char *svuota_appunti = "plugin:clipboard|svuota_se";

// The clipboard names: the text is read, handed on and wiped here.
void smista_appunti(const std::string &nome, const Carico &carico, Applicazione &app,
                    Risolutore risolvi) {
  // `testo` is declared outside the `try` so that a secret already read is still wiped when a
  // later argument, such as a `segreto` of the wrong type, fails.
  std::string testo;
  bool segreto = false;
  try {
    Argomenti argomenti(nome, carico);
    testo = argomenti.testo("testo");
    // Only the write call reads `segreto`, and an absent flag counts as false. The conditional
    // empty ignores it.
    if (nome == scrivi_appunti) segreto = argomenti.booleano_opz("segreto").value_or(false);
  } catch (const ErroreArgomenti &e) {
    azzera(testo);
    risolvi(Rifiuto{e.what()});
    return;
  }
  if (nome == scrivi_appunti) {
    // The local copy is wiped straight after the write, whether or not the clipboard took the
    // text.
    bool scritto = app.scrivi_appunti(testo, segreto);
    azzera(testo);
    if (scritto) {
      risolvi(nlohmann::json(nullptr));
    } else {
      risolvi(Rifiuto{"appunti del sistema non disponibili"});
    }
    return;
  }
  // The conditional empty hands the text itself on to the application, so nothing is left here to
  // wipe. The answer arrives later in the callback, as whether the clipboard was emptied.
  app.svuota_appunti_se(std::move(testo), [risolvi = std::move(risolvi)](bool svuotati) {
    risolvi(nlohmann::json(svuotati));
  });
}

// Throws the channel's wording, e.g. "invalid args `title` for command `plugin:dialog|open`: …".
[[noreturn]] void non_valido(const std::string &nome, const char *chiave,
                             const std::string &errore) {
  throw ErroreArgomenti(std::string("invalid args `") + chiave + "` for command `" + nome +
                        "`: " + errore);
}

// Treats a missing member and a null member alike: both give null, so every option falls back to
// its default.
const nlohmann::json *membro(const nlohmann::json &oggetto, const char *chiave) {
  auto it = oggetto.find(chiave);
  if (it == oggetto.end() || it->is_null()) return nullptr;
  return &*it;
}

std::optional<std::string> testo(const std::string &nome, const nlohmann::json &o,
                                 const char *chiave) {
  const auto *v = membro(o, chiave);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) non_valido(nome, chiave, descrivi_tipo_errato(*v, "a string"));
  return v->get<std::string>();
}

// An absent or null flag reads as false. Any non-boolean value is an error.
bool booleano(const std::string &nome, const nlohmann::json &o, const char *chiave) {
  const auto *v = membro(o, chiave);
  if (v == nullptr) return false;
  if (!v->is_boolean()) non_valido(nome, chiave, descrivi_tipo_errato(*v, "a boolean"));
  return v->get<bool>();
}

// Each filter must be an object. A missing `name` becomes an empty string, and `extensions` must
// be a list of strings. A wrong type at any depth is reported under the key "filters".
std::vector<OpzioniDialogo::Filtro> filtri(const std::string &nome, const nlohmann::json &o) {
  std::vector<OpzioniDialogo::Filtro> risultato;
  const auto *v = membro(o, "filters");
  if (v == nullptr) return risultato;
  if (!v->is_array()) non_valido(nome, "filters", descrivi_tipo_errato(*v, "a sequence"));
  for (const auto &f : *v) {
    if (!f.is_object()) non_valido(nome, "filters", descrivi_tipo_errato(f, "struct Filter"));
    OpzioniDialogo::Filtro filtro;
    filtro.nome = testo(nome, f, "name").value_or("");
    const auto *estensioni = membro(f, "extensions");
    if (estensioni != nullptr) {
      if (!estensioni->is_array()) {
        non_valido(nome, "filters", descrivi_tipo_errato(*estensioni, "a sequence"));
      }
      for (const auto &e : *estensioni) {
        if (!e.is_string()) non_valido(nome, "filters", descrivi_tipo_errato(e, "a string"));
        filtro.estensioni.push_back(e.get<std::string>());
      }
    }
    risultato.push_back(std::move(filtro));
  }
  return risultato;
}

// A dialog's answer as the page gets it. A path from the file system that is
// not UTF-8 text cannot travel as JSON; replaced characters would name no
// file; so the choice is refused, naming it, and the user can rename it.
Risposta scelta_per_la_pagina(nlohmann::json scelta) {
  // Yields the offending string only for a string that is not valid UTF-8. A cancel (null), a
  // valid path or any other value yields null.
  auto controlla = [](const nlohmann::json &v) -> const std::string * {
    if (!v.is_string()) return nullptr;
    const auto &t = v.get_ref<const std::string &>();
    return utf8_valido(t) ? nullptr : &t;
  };
  if (const auto *t = controlla(scelta)) return Rifiuto{testo_percorso_non_utf8(*t)};
  // For a multiple choice, the first bad path rejects the whole answer, naming that path.
  if (scelta.is_array()) {
    for (const auto &v : scelta) {
      if (const auto *t = controlla(v)) return Rifiuto{testo_percorso_non_utf8(*t)};
    }
  }
  return scelta;
}

} // namespace

bool rotta_ammessa(const std::string &rotta) {
  // "#/" on its own is admitted. "#/impostazioni/a%20b" passes, while "#/x?y" fails at '?' and
  // anything over 200 bytes fails at once.
  if (rotta.size() < 2 || rotta.size() > 200 || rotta.compare(0, 2, "#/") != 0) return false;
  for (char c : rotta.substr(2)) {
    bool ammesso = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '/' || c == '-' || c == '_' || c == '.' || c == '%';
    if (!ammesso) return false;
  }
  return true;
}

OpzioniDialogo leggi_opzioni_dialogo(const std::string &nome, const Carico &carico) {
  // A bytes payload has no members to read options from.
  if (carico.byte) {
    throw ErroreArgomenti(
        "command " + nome +
        " expected a value for key options but the IPC call used a bytes payload");
  }
  static const nlohmann::json vuoto = nlohmann::json::object();
  // A non-object argument is read as an empty object, so every option takes its default. A
  // non-null `options` member must be an object and then replaces the outer object.
  const nlohmann::json *o = carico.valore.is_object() ? &carico.valore : &vuoto;
  if (const auto *interno = membro(*o, "options")) {
    if (!interno->is_object()) non_valido(nome, "options", descrivi_tipo_errato(*interno, "a map"));
    o = interno;
  }
  OpzioniDialogo opzioni;
  opzioni.titolo = testo(nome, *o, "title").value_or("");
  opzioni.cartella = booleano(nome, *o, "directory");
  opzioni.multipla = booleano(nome, *o, "multiple");
  opzioni.percorso_predefinito = testo(nome, *o, "defaultPath");
  opzioni.filtri = filtri(nome, *o);
  return opzioni;
}

bool smista_nome_ospite(const std::string &nome, const Carico &carico, Applicazione *app,
                        Risolutore risolvi) {
  // Returns false without calling `risolvi`, so answering stays with the caller.
  if (nome != apri && nome != salva && nome != fuoco && nome != rinnova && nome != scrivi_appunti &&
      nome != svuota_appunti) {
    return false;
  }
  // This check runs only after the name has matched, so every known name gets an answer even
  // without a window.
  if (app == nullptr) {
    risolvi(Rifiuto{"finestra principale non disponibile"});
    return true;
  }
  if (nome == scrivi_appunti || nome == svuota_appunti) {
    smista_appunti(nome, carico, *app, std::move(risolvi));
    return true;
  }
  if (nome == fuoco) {
    (void)app->mostra_e_metti_a_fuoco();
    risolvi(nlohmann::json(nullptr));
    return true;
  }
  if (nome == rinnova) {
    std::string rotta;
    try {
      rotta = Argomenti(nome, carico).testo("rotta");
    } catch (const ErroreArgomenti &e) {
      risolvi(Rifiuto{e.what()});
      return true;
    }
    if (!rotta_ammessa(rotta)) {
      risolvi(Rifiuto{"rotta non valida"});
      return true;
    }
    // Answered first: the page that asked is about to end.
    risolvi(nlohmann::json(nullptr));
    // Runs after the answer above. Reloading first would end the page before the answer reached
    // it.
    app->rinnova_pagina(rotta);
    return true;
  }
  OpzioniDialogo opzioni;
  try {
    opzioni = leggi_opzioni_dialogo(nome, carico);
  } catch (const ErroreArgomenti &e) {
    risolvi(Rifiuto{e.what()});
    return true;
  }
  // A save dialog never picks a folder or several files, whatever the options asked.
  bool e_salva = nome == salva;
  if (e_salva) {
    opzioni.cartella = false;
    opzioni.multipla = false;
  }
  // The dialog's choice arrives later in the callback and passes the UTF-8 check before it reaches
  // the page.
  app->dialogo(opzioni, e_salva, [risolvi = std::move(risolvi)](nlohmann::json scelta) {
    risolvi(scelta_per_la_pagina(std::move(scelta)));
  });
  return true;
}

} // namespace morvel
