#pragma once
// The requests of the bridge waiting for the page's answer: each has an id
// (unique for the life of the process, the first is 1) and a slot that the
// command `browser_risposta` fills. The lock is held only to insert, fill or
// remove one entry, never while waiting.
//
// The table also knows whether the page listens. A request is handed to the
// page only once the page has said so (`pagina_in_ascolto`): one that came
// while the page was still booting, or being loaded afresh, waits for it
// instead of going to a page that drops it. When the page goes away
// (`pagina_persa`: a new load, a web process that ended) every request it
// had not answered is handed again to the next page that listens.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace morvel {

class RichiestePonte {
public:
  using Orologio = std::chrono::steady_clock;

  struct Attesa {
    std::uint64_t id;
  };

  // Takes the next id and inserts its entry.
  Attesa registra();

  // Hands `risposta` to the request `id`. False when `id` is not pending
  // (never issued, already answered, timed out): nothing changes.
  bool consegna(std::uint64_t id, nlohmann::json risposta);

  // Removes `id` without answering (the event could not be sent, or the wait
  // is over); a later answer for it finds nothing. What the entry held is
  // wiped.
  void rimuovi(std::uint64_t id);

  // Waits until the page listens and has not yet been handed `attesa`.
  // `consegna`: it is now marked handed to that page, which the caller does;
  // `risposta`: an answer came meanwhile (`attendi` gives it at once);
  // `scaduta`: `scadenza` passed.
  enum class Passo { consegna, risposta, scaduta };
  Passo attendi_pagina(const Attesa &attesa, Orologio::time_point scadenza);

  // Waits for the answer of `attesa` until `scadenza`. `risposta`: it is in
  // `risposta` and the entry is removed; `pagina_persa`: the page it was
  // handed to went away before answering (hand it again after
  // `attendi_pagina`); `scaduta`: the time is over and the entry is removed.
  enum class Esito { risposta, pagina_persa, scaduta };
  Esito attendi(const Attesa &attesa, Orologio::time_point scadenza, nlohmann::json &risposta);

  // The page of window "main" listens for requests from now on (idempotent).
  void pagina_in_ascolto();

  // The page went away: it answers nothing more; the next one must say it
  // listens. Called on every new load and when its web process ended.
  void pagina_persa();

  std::size_t in_attesa();

private:
  struct Voce {
    std::optional<nlohmann::json> risposta;
    // The page it was handed to (0: none yet).
    std::uint64_t pagina = 0;
  };
  std::mutex mutex_;
  std::condition_variable cambio_;
  std::uint64_t prossimo_id_ = 1;
  // Each page that loads gets the next number; `in_ascolto_` says whether
  // the current one has said it listens.
  std::uint64_t pagina_ = 1;
  bool in_ascolto_ = false;
  std::unordered_map<std::uint64_t, Voce> voci_;
};

// The process's one table, shared by the connections, `browser_risposta`,
// `browser_in_ascolto` and the window's page loads.
RichiestePonte &richieste_ponte();

} // namespace morvel
