#pragma once
// Jobs on the shared pool that run one at a time per key.
//
// The file and place commands run on the pool, so that a wait for another
// program's lock or a slow disk never holds the window. Calls that name the
// same file (or the same place) still run one at a time, in the order in which
// the page made them, as they did when they all ran on the main thread: a read
// never lands in the middle of this process's own append to that file, and a
// page that awaits nothing between two calls still gets them done in order.
// Calls that name different files run side by side. Any thread may submit.

#include <asio/thread_pool.hpp>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace morvel {

class CodePerChiave {
public:
  // Where a key's jobs run: a function that starts one job on some thread.
  using Avvio = std::function<void(std::function<void()>)>;

  explicit CodePerChiave(Avvio avvia) : avvia_(std::move(avvia)) {}
  explicit CodePerChiave(asio::thread_pool &pool);

  // Runs `lavoro` on the pool after every job submitted earlier with the same
  // key has ended. `lavoro` must not throw.
  void esegui(const std::string &chiave, std::function<void()> lavoro);

private:
  void svuota(const std::string &chiave);

  Avvio avvia_;
  std::mutex guardia_;
  // The jobs of each busy key; the one at the front is running. A key leaves
  // the map when its last job has ended.
  std::unordered_map<std::string, std::deque<std::function<void()>>> code_;
};

} // namespace morvel
