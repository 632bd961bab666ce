// The bridge's socket server in the application.

#include "server_ponte.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
  auto scadenza = RichiestePonte::Orologio::now() + attesa;
  // Kept until answered: a page loaded afresh gets it again.
  nlohmann::json evento{{"id", voce.id}, {"msg", std::move(*messaggio)}};
  nlohmann::json risposta;
  auto esito = RichiestePonte::Esito::scaduta;
  for (;;) {
    auto passo = richieste.attendi_pagina(voce, scadenza);
    if (passo == RichiestePonte::Passo::scaduta) break;
    if (passo == RichiestePonte::Passo::consegna && !emetti(evento)) {
      richieste.rimuovi(voce.id);
      azzera_json(evento);
      return errore_ponte("interfaccia non pronta");
    }
    esito = richieste.attendi(voce, scadenza, risposta);
    if (esito != RichiestePonte::Esito::pagina_persa) break;
  }
  azzera_json(evento);
  if (esito == RichiestePonte::Esito::risposta) return risposta;
  richieste.rimuovi(voce.id);
  return errore_ponte("morvel non ha risposto in tempo");
}

// Serves the lines of one connection; `occupata(true)` when a request line
// has come, `occupata(false)` when the next one is awaited.
void servi(ConnessioneTubo &connessione, RichiestePonte &richieste, const EmettiRichiesta &emetti,
           std::chrono::milliseconds attesa, const std::function<void(bool)> &occupata) {
  std::string buffer, riga;
  while (leggi_riga(connessione, buffer, riga) == Lettura::riga) {
    occupata(true);
    auto risposta = rispondi(riga, richieste, emetti, attesa);
    azzera_testo(riga);
    std::string testo = json_compatto(risposta);
    azzera_json(risposta);
    aggiungi_senza_tracce(testo, "\n", 1);
    bool scritta = connessione.scrivi(testo);
    azzera_testo(testo);
    if (!scritta) break;
    occupata(false);
  }
  azzera_testo(buffer);
  azzera_testo(riga);
}

// The open connections, each idle (awaiting a line, since when) or busy with
// a request. Idle ones are what the time bound and a full table may close.
class Connessioni {
public:
  using Orologio = std::chrono::steady_clock;

  explicit Connessioni(int massimo) : massimo_(massimo) {}

  // Adds `c`, idle from now. With the table full, the connection idle the
  // longest is ended to make room; nothing when every one is busy.
  std::optional<std::uint64_t> aggiungi(std::shared_ptr<ConnessioneTubo> c) {
    std::lock_guard blocco(mutex_);
    if (static_cast<int>(voci_.size()) >= massimo_) {
      auto vecchia = voci_.end();
      for (auto it = voci_.begin(); it != voci_.end(); ++it) {
        if (!it->second.inattiva_da) continue;
        if (vecchia == voci_.end() || *it->second.inattiva_da < *vecchia->second.inattiva_da)
          vecchia = it;
      }
      if (vecchia == voci_.end()) return std::nullopt;
      vecchia->second.c->interrompi();
      voci_.erase(vecchia);
    }
    std::uint64_t id = prossimo_++;
    voci_.emplace(id, Voce{std::move(c), Orologio::now()});
    return id;
  }

  void occupata(std::uint64_t id, bool si) {
    std::lock_guard blocco(mutex_);
    auto it = voci_.find(id);
    if (it == voci_.end()) return;
    if (si) {
      it->second.inattiva_da.reset();
    } else {
      it->second.inattiva_da = Orologio::now();
    }
  }

  void togli(std::uint64_t id) {
    std::lock_guard blocco(mutex_);
    voci_.erase(id);
  }

  // Ends every connection that has awaited a line for longer than `limite`.
  void chiudi_lente(Orologio::duration limite) {
    std::lock_guard blocco(mutex_);
    auto adesso = Orologio::now();
    for (auto it = voci_.begin(); it != voci_.end();) {
      if (it->second.inattiva_da && adesso - *it->second.inattiva_da > limite) {
        it->second.c->interrompi();
        it = voci_.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Waits `passo`, or less once `ferma` is called; false after `ferma`.
  bool attendi(Orologio::duration passo) {
    std::unique_lock blocco(mutex_);
    return !fine_.wait_for(blocco, passo, [this] { return fermo_; });
  }

  void ferma() {
    {
      std::lock_guard blocco(mutex_);
      fermo_ = true;
    }
    fine_.notify_all();
  }

private:
  struct Voce {
    std::shared_ptr<ConnessioneTubo> c;
    std::optional<Orologio::time_point> inattiva_da;
  };
  std::mutex mutex_;
  std::condition_variable fine_;
  bool fermo_ = false;
  int massimo_;
  std::uint64_t prossimo_ = 1;
  std::map<std::uint64_t, Voce> voci_;
};

} // namespace

void servi_ponte(AscoltoTubo &ascolto, RichiestePonte &richieste, EmettiRichiesta emetti,
                 LimitiPonte limiti) {
  auto aperte = std::make_shared<Connessioni>(limiti.connessioni);
  auto condiviso = std::make_shared<EmettiRichiesta>(std::move(emetti));
  // The idle bound is checked a few times within it.
  std::thread guardiano([aperte, limite = limiti.riga] {
    auto passo = std::max<std::chrono::milliseconds>(limite / 4, std::chrono::milliseconds(10));
    while (aperte->attendi(std::min<std::chrono::milliseconds>(passo, std::chrono::seconds(1))))
      aperte->chiudi_lente(limite);
  });
  while (auto accettata = ascolto.accetta()) {
    std::shared_ptr<ConnessioneTubo> connessione = std::move(accettata);
    auto id = aperte->aggiungi(connessione);
    if (!id) continue; // every place busy with a request: closed as it goes
    std::thread([c = std::move(connessione), id = *id, aperte, condiviso, &richieste,
                 attesa = limiti.risposta]() {
      servi(*c, richieste, *condiviso, attesa, [&](bool si) { aperte->occupata(id, si); });
      aperte->togli(id);
    }).detach();
  }
  aperte->ferma();
  guardiano.join();
}

bool avvia_server_ponte(EmettiRichiesta emetti) {
  auto percorso = percorso_tubo_ponte(true);
  if (!percorso) return false;
  std::shared_ptr<AscoltoTubo> ascolto = ascolta_tubo_ponte(*percorso);
  if (!ascolto) return false;
  std::thread([ascolto, emetti = std::move(emetti)]() mutable {
    servi_ponte(*ascolto, richieste_ponte(), std::move(emetti));
  }).detach();
  return true;
}

} // namespace morvel
