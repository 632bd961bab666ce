// The file and place commands: each reads its arguments in the order the
// page's payload is checked, calls the file and place service and turns its
// failure into the rejection text. Byte arguments come as base64url text in
// the JSON form of a call, or raw in the channel's envelope.

#include "cartelle_speciali.hpp"
#include "cerca_bunch.hpp"
#include "comando/corpi.hpp"
#include "letture_file.hpp"
#include "montaggi.hpp"
#include "percorsi.hpp"
#include "scritture_file.hpp"
#include "scritture_luogo.hpp"

namespace morvel {

namespace {

// Shared by the two Bunch listings, so the page reads the answers of file_morvel_in and
// cerca_bunch with the same two keys.
nlohmann::json in_json(const Trovati &t) {
  return nlohmann::json{{"trovati", t.trovati}, {"saltati", t.saltati}};
}

// Runs the service call and turns an ErroreFile into a Rifiuto carrying its text; any other
// exception passes through. Each body reads its arguments before calling this, outside the catch,
// so only the service's own failures become a rejection here.
template <typename Corpo> Risposta servi(Corpo corpo) {
  try {
    return corpo();
  } catch (const ErroreFile &e) {
    return Rifiuto{e.testo()};
  }
}

} // namespace

Risposta corpo_file_leggi(const Argomenti &a, ContestoComando &) {
  auto percorso = a.testo("percorso");
  // The lambda captures by reference, which holds because servi runs it at once, while the locals
  // are still alive.
  return servi([&]() -> Risposta { return file_leggi(percorso); });
}

Risposta corpo_file_leggi_da(const Argomenti &a, ContestoComando &) {
  auto percorso = a.testo("percorso");
  auto posizione = a.u64("posizione");
  // The answer is raw bytes: four big-endian bytes giving the JSON head's length, the head with
  // lunghezza and identita, then the file's bytes. For example, a 30-byte head starts with 00 00
  // 00 1E.
  return servi([&]() -> Risposta { return busta_lettura_da(file_leggi_da(percorso, posizione)); });
}

Risposta corpo_luogo_leggi(const Argomenti &a, ContestoComando &) {
  auto cartella = a.testo("cartella");
  auto percorso = a.testo("percorso");
  return servi([&]() -> Risposta { return luogo_leggi(cartella, percorso); });
}

Risposta corpo_luogo_elenca(const Argomenti &a, ContestoComando &) {
  auto cartella = a.testo("cartella");
  auto sotto = a.testo("sotto");
  return servi([&]() -> Risposta { return nlohmann::json(luogo_elenca(cartella, sotto)); });
}

Risposta corpo_file_morvel_in(const Argomenti &a, ContestoComando &) {
  auto cartella = a.testo("cartella");
  return servi([&]() -> Risposta { return in_json(file_morvel_in(cartella)); });
}

Risposta corpo_luogo_sottocartelle_morvel(const Argomenti &a, ContestoComando &) {
  auto cartella = a.testo("cartella");
  return servi([&]() -> Risposta { return nlohmann::json(luogo_sottocartelle_morvel(cartella)); });
}

Risposta corpo_cerca_bunch(const Argomenti &a, ContestoComando &) {
  auto cartella = a.testo("cartella");
  auto profondita = a.u32_opz("profondita");
  return servi([&]() -> Risposta { return in_json(cerca_bunch(cartella, profondita)); });
}

Risposta corpo_in_cartella_google_drive(const Argomenti &a, ContestoComando &) {
  auto percorso = a.testo("percorso");
  // Called outside servi, so an ErroreFile from this call is not turned into a rejection text
  // here.
  return nlohmann::json(in_cartella_google_drive(percorso));
}

Risposta corpo_montaggio_di(const Argomenti &a, ContestoComando &) {
  auto percorso = a.testo("percorso");
  return servi([&]() -> Risposta {
    auto m = montaggio_di(percorso);
    // Only the kind and the path of the mount reach the page.
    return nlohmann::json{{"tipo", m.tipo}, {"percorso", m.percorso}};
  });
}

Risposta corpo_cartelle_drive(const Argomenti &, ContestoComando &) {
  return nlohmann::json(cartelle_drive());
}

Risposta corpo_cartella_telefono(const Argomenti &, ContestoComando &) {
  return servi([&]() -> Risposta { return nlohmann::json(cartella_telefono()); });
}

Risposta corpo_file_accoda(const Argomenti &a, ContestoComando &) {
  auto percorso = a.testo("percorso");
  auto posizione = a.u64("posizione");
  auto dati = a.byte_o_testo("dati");
  auto lunghezza_vista = a.u64("lunghezzaVista");
  // What the engine saw of the file, when it appends without reading it
  // again: the identity and the last bytes come together or not at all.
  auto identita_vista = a.testo_opz("identitaVista");
  auto coda_vista = a.testo_opz("codaVista");
  // Either both are given or neither is. With only identitaVista given, the rejection names
  // codaVista as missing and expected together with identitaVista; with only codaVista, the other
  // way round.
  if (identita_vista.has_value() != coda_vista.has_value()) {
    a.rifiuta(identita_vista ? "codaVista" : "identitaVista",
              "missing field, expected together with " +
                  std::string(identita_vista ? "identitaVista" : "codaVista"));
  }
  std::optional<FileVisto> visto;
  // When neither is given, visto stays empty and file_accoda gets no seen state.
  if (identita_vista) visto = FileVisto{std::move(*identita_vista), std::move(*coda_vista)};
  return servi([&]() -> Risposta {
    return nlohmann::json(
        file_accoda(percorso, posizione, std::move(dati), lunghezza_vista, std::move(visto)));
  });
}

Risposta corpo_file_sostituisci(const Argomenti &a, ContestoComando &) {
  auto percorso = a.testo("percorso");
  auto dati = a.byte_o_testo("dati");
  // Optional here, whereas file_accoda requires lunghezzaVista.
  auto lunghezza_vista = a.u64_opz("lunghezzaVista");
  return servi([&]() -> Risposta {
    return nlohmann::json(file_sostituisci(percorso, std::move(dati), lunghezza_vista));
  });
}

Risposta corpo_luogo_scrivi_se_non_esiste(const Argomenti &a, ContestoComando &) {
  auto cartella = a.testo("cartella");
  auto percorso = a.testo("percorso");
  auto dati = a.byte_o_testo("dati");
  return servi([&]() -> Risposta {
    return nlohmann::json(luogo_scrivi_se_non_esiste(cartella, percorso, std::move(dati)));
  });
}

Risposta corpo_luogo_scrivi_molti(const Argomenti &a, ContestoComando &) {
  auto cartella = a.testo("cartella");
  auto percorsi = a.lista_testi("percorsi");
  auto dati = a.lista_byte_o_testi("dati", "lunghezze");
  // Each path needs exactly one datum. The rejection names lunghezze when the bytes came raw with
  // the envelope, otherwise dati. For example, 3 paths and 2 data give "invalid length 2, expected
  // 3 elements, one for each path".
  if (dati.size() != percorsi.size()) {
    a.rifiuta(a.carico_con_allegato() ? "lunghezze" : "dati",
              "invalid length " + std::to_string(dati.size()) + ", expected " +
                  std::to_string(percorsi.size()) + " elements, one for each path");
  }
  return servi([&]() -> Risposta {
    return nlohmann::json(luogo_scrivi_molti(cartella, percorsi, std::move(dati)));
  });
}

Risposta corpo_luogo_sostituisci(const Argomenti &a, ContestoComando &) {
  auto cartella = a.testo("cartella");
  auto percorso = a.testo("percorso");
  auto dati = a.byte_o_testo("dati");
  return servi([&]() -> Risposta {
    luogo_sostituisci(cartella, percorso, std::move(dati));
    // A successful replacement answers JSON null.
    return nlohmann::json(nullptr);
  });
}

Risposta corpo_file_distruggi(const Argomenti &a, ContestoComando &) {
  auto percorso = a.testo("percorso");
  return servi([&]() -> Risposta {
    // The answer is JSON null once the file is gone.
    file_distruggi(percorso);
    return nlohmann::json(nullptr);
  });
}

} // namespace morvel
