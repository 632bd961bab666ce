#pragma once
// The local channel between the browser bridge host and the application: a
// stream socket in a folder only this user can reach. Its name carries the
// user name (filtered), so host and application meet only under the same
// user; and each end checks that the other runs as the same user, so no other
// account can receive a page address or a typed password, or ask anything.
//
// The Linux build uses a Unix socket at "$XDG_RUNTIME_DIR/morvel-browser-<user>"
// or, without XDG_RUNTIME_DIR, in "/tmp/morvel-<uid>/" (0700, owned by the
// user, not a link). Never the abstract namespace, which any local account
// could squat.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace morvel {

// One open connection. Blocking calls; one thread at a time per connection.
class ConnessioneTubo {
public:
  virtual ~ConnessioneTubo() = default;
  // Writes all of `dati`; false on any failure (the peer gone included).
  virtual bool scrivi(std::string_view dati) = 0;
  // Reads up to `n` bytes: how many, 0 at end of data, -1 on failure. An
  // interrupted read is repeated.
  virtual long leggi(char *destinazione, std::size_t n) = 0;
  // Ends the connection from any thread: a read or write under way returns
  // at once, and every later one fails.
  virtual void interrompi() = 0;
};

// `nome` keeping only ASCII letters, digits, "_" and "-".
std::string filtra_nome_utente(std::string_view nome);

// The socket's path for this process's user, or nothing when no safe folder
// exists. With `crea_cartella` the fallback folder is created when missing
// (the application); the host only checks it.
std::optional<std::string> percorso_tubo_ponte(bool crea_cartella);

// True when a peer whose user id is `pari` may talk to a process running as
// `mio`: only the very same user.
constexpr bool pari_ammesso(unsigned pari, unsigned mio) { return pari == mio; }

// Connects to the socket at `percorso` and checks that its owner is this
// process's user; nothing when either fails.
std::unique_ptr<ConnessioneTubo> apri_tubo_ponte(const std::string &percorso);

// The application's listening end.
class AscoltoTubo {
public:
  virtual ~AscoltoTubo() = default;
  // Waits for the next client and returns its connection; a client of
  // another user is closed unanswered and the wait goes on. Nothing when the
  // listening socket fails or `chiudi` was called.
  virtual std::unique_ptr<ConnessioneTubo> accetta() = 0;
  // Wakes `accetta` for good. Callable from any thread.
  virtual void chiudi() = 0;
};

// Takes the lock "<percorso>.lock" and listens at `percorso`, replacing a
// stale socket file left there. Nothing when the lock is busy (another
// instance of the application serves the bridge) or the socket cannot be
// made. The lock is held as long as the result lives.
std::unique_ptr<AscoltoTubo> ascolta_tubo_ponte(const std::string &percorso);

} // namespace morvel
