// The per-key queues of the pool: jobs of one key never overlap and keep
// their order; jobs of different keys run side by side.

#include "ospite/code_per_chiave.hpp"

#include <asio/thread_pool.hpp>
#include <atomic>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace morvel {
namespace {

using namespace std::chrono_literals;

TEST(CodePerChiave, UnaChiaveUnLavoroAllaVoltaNellOrdine) {
  asio::thread_pool pool(4);
  CodePerChiave code(pool);
  std::mutex m;
  std::vector<int> ordine;
  std::atomic<int> in_corso{0};
  std::atomic<bool> sovrapposti{false};
  std::promise<void> fine;
  constexpr int lavori = 50;
  for (int i = 0; i < lavori; ++i) {
    code.esegui("/a/r.morvel", [&, i] {
      if (in_corso.fetch_add(1) != 0) sovrapposti = true;
      std::this_thread::sleep_for(1ms);
      {
        std::lock_guard<std::mutex> g(m);
        ordine.push_back(i);
      }
      in_corso.fetch_sub(1);
      if (i == lavori - 1) fine.set_value();
    });
  }
  ASSERT_EQ(fine.get_future().wait_for(30s), std::future_status::ready);
  EXPECT_FALSE(sovrapposti);
  std::vector<int> atteso(lavori);
  for (int i = 0; i < lavori; ++i)
    atteso[i] = i;
  EXPECT_EQ(ordine, atteso);
  pool.join();
}

TEST(CodePerChiave, ChiaviDiverseNonSiAspettano) {
  asio::thread_pool pool(4);
  CodePerChiave code(pool);
  std::promise<void> b_fatto;
  auto b = b_fatto.get_future().share();
  std::promise<bool> a_esito;
  // A waits for B: with one queue for everything, this would never end.
  code.esegui("/a", [&] { a_esito.set_value(b.wait_for(30s) == std::future_status::ready); });
  code.esegui("/b", [&] { b_fatto.set_value(); });
  auto a = a_esito.get_future();
  ASSERT_EQ(a.wait_for(40s), std::future_status::ready);
  EXPECT_TRUE(a.get());
  // A key emptied and used again starts a new queue.
  std::promise<void> di_nuovo;
  code.esegui("/a", [&] { di_nuovo.set_value(); });
  EXPECT_EQ(di_nuovo.get_future().wait_for(30s), std::future_status::ready);
  pool.join();
}

} // namespace
} // namespace morvel
