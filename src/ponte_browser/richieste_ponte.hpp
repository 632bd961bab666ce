#pragma once
// The requests of the bridge waiting for the page's answer: each has an id
// (unique for the life of the process, the first is 1) and a one-shot channel
// that the command `browser_risposta` fills. The lock is held only to insert
// or remove one entry, never while waiting.

#include <chrono>
#include <cstdint>
#include <future>
#include <mutex>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace morvel {

class RichiestePonte {
public:
  struct Attesa {
    std::uint64_t id;
    std::future<nlohmann::json> risposta;
  };

  // Takes the next id and inserts its channel.
  Attesa registra();

  // Hands `risposta` to the request `id` and removes it. False when `id` is
  // not pending (never issued, already answered, timed out): nothing changes.
  bool consegna(std::uint64_t id, nlohmann::json risposta);

  // Removes `id` without answering (the event could not be sent, or the wait
  // is over); a later answer for it finds nothing.
  void rimuovi(std::uint64_t id);

  // Waits for the answer of `attesa` for at most `limite`; nothing when none
  // came, and then the request is removed.
  std::optional<nlohmann::json> attendi(Attesa &attesa, std::chrono::milliseconds limite);

  std::size_t in_attesa();

private:
  std::mutex mutex_;
  std::uint64_t prossimo_id_ = 1;
  std::unordered_map<std::uint64_t, std::promise<nlohmann::json>> voci_;
};

// The process's one table, shared by the connections and `browser_risposta`.
RichiestePonte &richieste_ponte();

} // namespace morvel
