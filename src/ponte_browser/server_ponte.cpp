// The bridge's socket server in the application.

#include "server_ponte.hpp"

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "comando/segreti_in_memoria.hpp"
#include "comando/testo_utf8.hpp"
#include "cornice_nativa.hpp"

namespace morvel {

namespace {

enum class Lettura { riga, fine };

// Reads one line through `buffer`; a line longer than the browser's largest
// message, end of data before any byte, a failure or a line that is not UTF-8
// end the connection. The last line may lack its line feed.
Lettura leggi_riga(ConnessioneTubo &c, std::string &buffer, std::string &riga) {
  riga.clear();
  bool letto = false;
  for (;;) {
    auto lf = buffer.find('\n');
    std::size_t presi = lf == std::string::npos ? buffer.size() : lf;
    if (riga.size() + presi > massimo_messaggio_ponte + 1) return Lettura::fine;
    aggiungi_senza_tracce(riga, buffer.data(), presi);
    letto = letto || !buffer.empty();
    if (lf != std::string::npos) {
      // Moved down in place: the buffer never grows past one read.
      buffer.erase(0, lf + 1);
      break;
    }
    azzera_testo(buffer);
    buffer.clear();
    char blocco[8192];
    long n = c.leggi(blocco, sizeof blocco);
    if (n < 0) return Lettura::fine;
    if (n == 0) {
      if (!letto) return Lettura::fine;
      break;
    }
    buffer.assign(blocco, static_cast<std::size_t>(n));
    explicit_bzero(blocco, sizeof blocco);
  }
  if (!riga.empty() && riga.back() == '\r') riga.pop_back();
  if (riga.size() > massimo_messaggio_ponte || !utf8_valido(riga)) return Lettura::fine;
  return Lettura::riga;
}

nlohmann::json rispondi(const std::string &riga, RichiestePonte &richieste,
                        const EmettiRichiesta &emetti, std::chrono::milliseconds attesa) {
  auto messaggio = analizza_json_ponte(riga);
  if (!messaggio) return errore_ponte("messaggio non valido");
  auto voce = richieste.registra();
  nlohmann::json evento{{"id", voce.id}, {"msg", std::move(*messaggio)}};
  bool emesso = emetti(evento);
  azzera_json(evento);
  if (!emesso) {
    richieste.rimuovi(voce.id);
    return errore_ponte("interfaccia non pronta");
  }
  auto risposta = richieste.attendi(voce, attesa);
  if (!risposta) return errore_ponte("morvel non ha risposto in tempo");
  return std::move(*risposta);
}

} // namespace

void servi_connessione_ponte(ConnessioneTubo &connessione, RichiestePonte &richieste,
                             const EmettiRichiesta &emetti, std::chrono::milliseconds attesa) {
  std::string buffer, riga;
  while (leggi_riga(connessione, buffer, riga) == Lettura::riga) {
    auto risposta = rispondi(riga, richieste, emetti, attesa);
    azzera_testo(riga);
    std::string testo = json_compatto(risposta);
    azzera_json(risposta);
    aggiungi_senza_tracce(testo, "\n", 1);
    bool scritta = connessione.scrivi(testo);
    azzera_testo(testo);
    if (!scritta) break;
  }
  azzera_testo(buffer);
  azzera_testo(riga);
}

void servi_ponte(AscoltoTubo &ascolto, RichiestePonte &richieste, EmettiRichiesta emetti,
                 std::chrono::milliseconds attesa) {
  auto aperte = std::make_shared<std::atomic<int>>(0);
  auto condiviso = std::make_shared<EmettiRichiesta>(std::move(emetti));
  while (auto connessione = ascolto.accetta()) {
    if (aperte->fetch_add(1) >= connessioni_massime_ponte) {
      aperte->fetch_sub(1);
      continue; // closed as it goes out of scope
    }
    std::thread([c = std::move(connessione), aperte, condiviso, &richieste, attesa]() {
      servi_connessione_ponte(*c, richieste, *condiviso, attesa);
      aperte->fetch_sub(1);
    }).detach();
  }
}

bool avvia_server_ponte(EmettiRichiesta emetti) {
  auto percorso = percorso_tubo_ponte(true);
  if (!percorso) return false;
  std::shared_ptr<AscoltoTubo> ascolto = ascolta_tubo_ponte(*percorso);
  if (!ascolto) return false;
  std::thread([ascolto, emetti = std::move(emetti)]() mutable {
    servi_ponte(*ascolto, richieste_ponte(), std::move(emetti), attesa_risposta_ponte);
  }).detach();
  return true;
}

} // namespace morvel
