// The task runtime takes on threads while all of its own are busy, so a
// long wait (a consent holds a thread for minutes) never queues the next
// command behind it.

#include "ospite/runtime.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace morvel {
namespace {

TEST(Runtime, CresceQuandoOgniFiloEOccupato) {
  const unsigned quanti = std::max(4u, std::thread::hardware_concurrency()) + 3;
  std::promise<void> via;
  std::shared_future<void> segnale = via.get_future().share();
  std::atomic<unsigned> partiti{0}, finiti{0};
  for (unsigned i = 0; i < quanti; ++i) {
    avvia_attivita([&, segnale] {
      partiti++;
      segnale.wait();
      finiti++;
    });
  }
  // Every task runs at once: none waits for a blocked one to end.
  auto fine = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (partiti < quanti && std::chrono::steady_clock::now() < fine) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(partiti.load(), quanti);
  via.set_value();
  while (finiti < quanti && std::chrono::steady_clock::now() < fine) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(finiti.load(), quanti);
}

} // namespace
} // namespace morvel
