#pragma once
// The shared asynchronous runtime: a pool of threads for task commands and
// their blocking work. Created on first use, lives until the process ends.

#include <asio/thread_pool.hpp>

namespace morvel {

asio::thread_pool &runtime_condiviso();

} // namespace morvel
