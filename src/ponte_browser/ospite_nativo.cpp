// The browser bridge host loop.

#include "ospite_nativo.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <unistd.h>

#include "comando/segreti_in_memoria.hpp"
#include "comando/testo_utf8.hpp"
#include "cornice_nativa.hpp"

namespace morvel {

namespace {

// Reads exactly `n` bytes; false at end of input or on a failure.
bool leggi_esatti(int fd, char *destinazione, std::size_t n) {
  while (n > 0) {
    ssize_t letti = ::read(fd, destinazione, n);
    if (letti < 0 && errno == EINTR) continue;
    if (letti <= 0) return false;
    destinazione += letti;
    n -= static_cast<std::size_t>(letti);
  }
  return true;
}

bool scrivi_tutto(int fd, std::string_view dati) {
  while (!dati.empty()) {
    ssize_t scritti = ::write(fd, dati.data(), dati.size());
    if (scritti < 0 && errno == EINTR) continue;
    if (scritti <= 0) return false;
    dati.remove_prefix(static_cast<std::size_t>(scritti));
  }
  return true;
}

// The longest answer line kept: the application writes compact JSON, and the
// most any JSON text shrinks when written again is six bytes to one ("\u0041"
// to "A"), so a longer line can never become a frame the browser accepts.
constexpr std::size_t riga_massima = 6 * massimo_messaggio_ponte + 1024;

enum class Esito { riga, troppo_grande, fallito };

// The connection to the application and its read buffer, kept across
// messages; a failure closes it and the next exchange opens it again.
class Tramite {
public:
  explicit Tramite(const ApriTubo &apri) : apri_(apri) {}

  // Sends `richiesta` and reads the answer line, reconnecting once.
  Esito scambia(const std::string &richiesta, std::string &riga) {
    for (int tentativo = 0; tentativo < 2; ++tentativo) {
      if (!connessione_) {
        connessione_ = apri_();
        azzera_testo(buffer_);
        if (!connessione_) return Esito::fallito;
      }
      if (connessione_->scrivi(richiesta)) {
        Esito esito = leggi_riga(riga);
        if (esito != Esito::fallito) return esito;
      }
      connessione_.reset();
    }
    return Esito::fallito;
  }

private:
  Esito leggi_riga(std::string &riga) {
    riga.clear();
    bool letto_qualcosa = false, troppo = false;
    for (;;) {
      auto lf = buffer_.find('\n');
      std::size_t presi = lf == std::string::npos ? buffer_.size() : lf;
      if (!troppo && riga.size() + presi <= riga_massima)
        aggiungi_senza_tracce(riga, buffer_.data(), presi);
      else
        troppo = true;
      letto_qualcosa = letto_qualcosa || !buffer_.empty();
      if (lf != std::string::npos) {
        buffer_.erase(0, lf + 1);
        break;
      }
      azzera_testo(buffer_);
      char blocco[8192];
      long letti = connessione_->leggi(blocco, sizeof blocco);
      if (letti < 0) return Esito::fallito;
      if (letti == 0) {
        // End of data: before any byte a failure; after some, the last line
        // without its line feed.
        if (!letto_qualcosa) return Esito::fallito;
        break;
      }
      buffer_.assign(blocco, static_cast<std::size_t>(letti));
      explicit_bzero(blocco, sizeof blocco);
    }
    if (troppo) return Esito::troppo_grande;
    if (!riga.empty() && riga.back() == '\r') riga.pop_back();
    if (!utf8_valido(riga)) return Esito::fallito;
    return Esito::riga;
  }

  const ApriTubo &apri_;
  std::unique_ptr<ConnessioneTubo> connessione_;
  std::string buffer_;
};

// The answer for one message of the browser, as compact JSON.
std::string rispondi(std::string_view messaggio, Tramite &tramite) {
  auto richiesta = analizza_json_ponte(messaggio);
  if (!richiesta) return json_compatto(errore_ponte("messaggio non valido"));
  nlohmann::json n = nullptr;
  if (richiesta->is_object()) {
    auto trovato = richiesta->find("n");
    if (trovato != richiesta->end()) n = *trovato;
  }
  std::string riga;
  std::string linea = json_compatto(*richiesta);
  azzera_json(*richiesta);
  aggiungi_senza_tracce(linea, "\n", 1);
  Esito esito = tramite.scambia(linea, riga);
  azzera_testo(linea);
  if (esito != Esito::riga) azzera_testo(riga);
  switch (esito) {
  case Esito::fallito:
    return testo_per_browser(errore_ponte("chiusa"), n);
  case Esito::troppo_grande:
    return testo_per_browser(errore_ponte("risposta troppo grande"), n);
  case Esito::riga:
    break;
  }
  auto risposta = analizza_json_ponte(riga);
  azzera_testo(riga);
  if (!risposta) return testo_per_browser(errore_ponte("risposta non valida"), n);
  std::string testo = testo_per_browser(*risposta, n);
  azzera_json(*risposta);
  return testo;
}

} // namespace

int esegui_ospite_ponte(int ingresso, int uscita, const ApriTubo &apri) {
  Tramite tramite(apri);
  std::string messaggio;
  for (;;) {
    unsigned char intestazione[4];
    if (!leggi_esatti(ingresso, reinterpret_cast<char *>(intestazione), 4)) break;
    std::uint32_t lunghezza = lunghezza_cornice(intestazione);
    if (lunghezza > massimo_messaggio_ponte) break;
    messaggio.resize(lunghezza);
    if (!leggi_esatti(ingresso, messaggio.data(), lunghezza)) break;
    std::string risposta = rispondi(messaggio, tramite);
    std::string cornice = cornice_nativa(risposta);
    azzera_testo(risposta);
    bool scritta = scrivi_tutto(uscita, cornice);
    // Messages and answers carry page addresses and passwords: no copy of
    // ours outlives its use.
    azzera_testo(messaggio);
    azzera_testo(cornice);
    if (!scritta) break;
  }
  // A message cut short by the end of input is still a copy.
  azzera_testo(messaggio);
  return 0;
}

int esegui_ospite_nativo() {
  // The browser closing its side while an answer is written must end the
  // loop through a failed write, not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  auto percorso = percorso_tubo_ponte(false);
  ApriTubo apri = [&percorso]() -> std::unique_ptr<ConnessioneTubo> {
    return percorso ? apri_tubo_ponte(*percorso) : nullptr;
  };
  return esegui_ospite_ponte(STDIN_FILENO, STDOUT_FILENO, apri);
}

} // namespace morvel
