// One queue per busy key, drained by one pool job at a time.

#include "code_per_chiave.hpp"

#include <asio/post.hpp>

namespace morvel {

CodePerChiave::CodePerChiave(asio::thread_pool &pool)
    : avvia_([&pool](std::function<void()> lavoro) { asio::post(pool, std::move(lavoro)); }) {}

void CodePerChiave::esegui(const std::string &chiave, std::function<void()> lavoro) {
  bool libera;
  {
    std::lock_guard<std::mutex> g(guardia_);
    auto &coda = code_[chiave];
    libera = coda.empty();
    coda.push_back(std::move(lavoro));
  }
  // A busy key is drained by the job already running for it.
  if (libera) avvia_([this, chiave] { svuota(chiave); });
}

void CodePerChiave::svuota(const std::string &chiave) {
  for (;;) {
    std::function<void()> lavoro;
    {
      std::lock_guard<std::mutex> g(guardia_);
      // The job stays at the front while it runs: the key counts as busy.
      lavoro = std::move(code_.at(chiave).front());
    }
    lavoro();
    std::lock_guard<std::mutex> g(guardia_);
    auto it = code_.find(chiave);
    it->second.pop_front();
    if (it->second.empty()) {
      code_.erase(it);
      return;
    }
  }
}

} // namespace morvel
