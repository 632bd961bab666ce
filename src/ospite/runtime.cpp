// The one pool of threads that task commands share, made on first use.

#include "runtime.hpp"

#include <algorithm>
#include <thread>

namespace morvel {

asio::thread_pool &runtime_condiviso() {
  // Leaked on purpose: tasks may still be running when the process ends, and
  // joining them at exit would hold the exit behind a slow network call.
  static auto *pool = new asio::thread_pool(std::max(4u, std::thread::hardware_concurrency()));
  return *pool;
}

} // namespace morvel
