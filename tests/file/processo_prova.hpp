#pragma once
// Child processes for the tests of locks and concurrent writers: another
// program holding a replica file, or writing it at the same time.
//
// A child runs a function and leaves with _exit, so it never runs the test
// framework's exit handlers nor flushes the parent's buffered output twice.

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace morvel::prova {

class Figlio {
public:
  explicit Figlio(const std::function<int()> &corpo) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      int codice = 99;
      try {
        codice = corpo();
      } catch (...) {
      }
      ::_exit(codice);
    }
  }
  ~Figlio() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Figlio(const Figlio &) = delete;
  Figlio &operator=(const Figlio &) = delete;

  pid_t pid() const { return pid_; }

  // Waits for the child and gives its exit code (128 + signal when killed).
  int attendi() {
    int stato = 0;
    ::waitpid(pid_, &stato, 0);
    pid_ = -1;
    if (WIFSIGNALED(stato)) return 128 + WTERMSIG(stato);
    return WEXITSTATUS(stato);
  }

  void uccidi() { ::kill(pid_, SIGKILL); }

private:
  pid_t pid_ = -1;
};

// A one-way signal between processes: the child says "ready" once.
class Segnale {
public:
  Segnale() {
    if (::pipe2(fd_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }
  ~Segnale() {
    ::close(fd_[0]);
    ::close(fd_[1]);
  }
  Segnale(const Segnale &) = delete;
  Segnale &operator=(const Segnale &) = delete;

  void dai() {
    char c = 1;
    (void)!::write(fd_[1], &c, 1);
  }
  bool attendi() {
    char c;
    return ::read(fd_[0], &c, 1) == 1;
  }
  int lettura() const { return fd_[0]; }
  int scrittura() const { return fd_[1]; }

private:
  int fd_[2];
};

inline double secondi_da(std::chrono::steady_clock::time_point inizio) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - inizio).count();
}

} // namespace morvel::prova
