#pragma once
// The shared asynchronous runtime: a pool of threads for task commands and
// their blocking work. Created on first use, lives until the process ends.

#include <asio/thread_pool.hpp>
#include <functional>

namespace morvel {

asio::thread_pool &runtime_condiviso();

// Runs `lavoro` on the runtime without ever queueing it behind blocked work:
// while every thread of the pool is busy (a Google consent holds one for up
// to five minutes, a secret-store prompt as long as it shows), the task gets
// a thread of its own, which ends with it. Callable from any thread.
void avvia_attivita(std::function<void()> lavoro);

} // namespace morvel
