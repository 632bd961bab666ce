// The one pool of threads that task commands share, made on first use, and
// the extra threads it takes on while all of its own are busy.

#include "runtime.hpp"

#include <algorithm>
#include <asio/post.hpp>
#include <atomic>
#include <thread>

namespace morvel {

namespace {

unsigned fili_del_pool() { return std::max(4u, std::thread::hardware_concurrency()); }

// Tasks given to the pool and not yet finished.
std::atomic<unsigned> attivita_nel_pool{0};

} // namespace

asio::thread_pool &runtime_condiviso() {
  // Leaked on purpose: tasks may still be running when the process ends, and
  // joining them at exit would hold the exit behind a slow network call.
  static auto *pool = new asio::thread_pool(fili_del_pool());
  return *pool;
}

void avvia_attivita(std::function<void()> lavoro) {
  static const unsigned fili = fili_del_pool();
  if (attivita_nel_pool.fetch_add(1) < fili) {
    asio::post(runtime_condiviso(), [lavoro = std::move(lavoro)] {
      struct Uscita {
        ~Uscita() { attivita_nel_pool.fetch_sub(1); }
      } uscita;
      lavoro();
    });
    return;
  }
  attivita_nel_pool.fetch_sub(1);
  // Detached: like the pool, never joined at exit.
  std::thread(std::move(lavoro)).detach();
}

} // namespace morvel
