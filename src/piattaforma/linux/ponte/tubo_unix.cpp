// The bridge's local channel over a Unix stream socket: the path, the folder
// check, the connection and the peer's user check.

#include "piattaforma/tubo_ponte.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace morvel {

namespace {

class ConnessioneUnix final : public ConnessioneTubo {
public:
  explicit ConnessioneUnix(int fd) : fd_(fd) {}
  ~ConnessioneUnix() override { ::close(fd_); }
  ConnessioneUnix(const ConnessioneUnix &) = delete;
  ConnessioneUnix &operator=(const ConnessioneUnix &) = delete;

  bool scrivi(std::string_view dati) override {
    while (!dati.empty()) {
      // MSG_NOSIGNAL: a peer gone is a failed write, never a signal.
      ssize_t n = ::send(fd_, dati.data(), dati.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      dati.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  long leggi(char *destinazione, std::size_t n) override {
    for (;;) {
      ssize_t letti = ::recv(fd_, destinazione, n, 0);
      if (letti < 0 && errno == EINTR) continue;
      return letti < 0 ? -1 : static_cast<long>(letti);
    }
  }

  // The descriptor stays open until the owner lets go, so a thread still in
  // `recv` never reads a number reused by another file.
  void interrompi() override { ::shutdown(fd_, SHUT_RDWR); }

private:
  int fd_;
};

class AscoltoUnix final : public AscoltoTubo {
public:
  AscoltoUnix(int fd, int blocco) : fd_(fd), blocco_(blocco) {}
  ~AscoltoUnix() override {
    ::close(fd_);
    ::close(blocco_);
  }
  AscoltoUnix(const AscoltoUnix &) = delete;
  AscoltoUnix &operator=(const AscoltoUnix &) = delete;

  std::unique_ptr<ConnessioneTubo> accetta() override {
    for (;;) {
      int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return nullptr;
      }
      ucred pari{};
      socklen_t lunghezza = sizeof pari;
      if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &pari, &lunghezza) == 0 &&
          pari_ammesso(pari.uid, ::geteuid()))
        return std::make_unique<ConnessioneUnix>(c);
      ::close(c);
    }
  }

  void chiudi() override { ::shutdown(fd_, SHUT_RDWR); }

private:
  int fd_;
  int blocco_;
};

bool indirizzo_di(const std::string &percorso, sockaddr_un &indirizzo) {
  indirizzo = {};
  indirizzo.sun_family = AF_UNIX;
  // An empty path or one too long would fall into the abstract namespace or
  // be cut: never.
  if (percorso.empty() || percorso[0] != '/' || percorso.size() >= sizeof indirizzo.sun_path)
    return false;
  std::memcpy(indirizzo.sun_path, percorso.data(), percorso.size());
  return true;
}

std::string nome_utente() {
  if (const char *u = std::getenv("USER"); u != nullptr && *u != '\0') return u;
  if (passwd *p = ::getpwuid(::geteuid()); p != nullptr && p->pw_name != nullptr) return p->pw_name;
  return {};
}

// The fallback folder: must be a real folder (not a link), owned by this
// user, reachable by no one else. Another account could otherwise create it
// first and sit between host and application.
bool cartella_sicura(const std::string &cartella, bool crea) {
  if (crea && ::mkdir(cartella.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (::lstat(cartella.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::string filtra_nome_utente(std::string_view nome) {
  std::string fuori;
  for (char c : nome) {
    bool ammesso = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '_' || c == '-';
    if (ammesso) fuori += c;
  }
  return fuori;
}

std::optional<std::string> percorso_tubo_ponte(bool crea_cartella) {
  std::string nome = "morvel-browser-" + filtra_nome_utente(nome_utente());
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string cartella;
  if (runtime != nullptr && runtime[0] == '/') {
    cartella = runtime;
  } else {
    cartella = "/tmp/morvel-" + std::to_string(::geteuid());
    if (!cartella_sicura(cartella, crea_cartella)) return std::nullopt;
  }
  std::string percorso = cartella + "/" + nome;
  if (percorso.size() >= sizeof(sockaddr_un{}.sun_path)) return std::nullopt;
  return percorso;
}

std::unique_ptr<ConnessioneTubo> apri_tubo_ponte(const std::string &percorso) {
  sockaddr_un indirizzo;
  if (!indirizzo_di(percorso, indirizzo)) return nullptr;
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  auto connessione = std::make_unique<ConnessioneUnix>(fd);
  int esito;
  do {
    esito = ::connect(fd, reinterpret_cast<const sockaddr *>(&indirizzo), sizeof indirizzo);
  } while (esito != 0 && errno == EINTR);
  if (esito != 0) return nullptr;
  ucred pari{};
  socklen_t lunghezza = sizeof pari;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &pari, &lunghezza) != 0) return nullptr;
  if (!pari_ammesso(pari.uid, ::geteuid())) return nullptr;
  return connessione;
}

std::unique_ptr<AscoltoTubo> ascolta_tubo_ponte(const std::string &percorso) {
  sockaddr_un indirizzo;
  if (!indirizzo_di(percorso, indirizzo)) return nullptr;
  int blocco =
      ::open((percorso + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (blocco < 0) return nullptr;
  // The first instance holds the lock for its whole life; a busy lock means
  // another application serves the bridge, and its socket must stay.
  if (::flock(blocco, LOCK_EX | LOCK_NB) != 0) {
    ::close(blocco);
    return nullptr;
  }
  // Holding the lock, whatever sits at the path is a leftover of an
  // application that ended without removing it.
  struct stat st {};
  if (::lstat(percorso.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode) || ::unlink(percorso.c_str()) != 0) {
      ::close(blocco);
      return nullptr;
    }
  }
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    ::close(blocco);
    return nullptr;
  }
  auto ascolto = std::make_unique<AscoltoUnix>(fd, blocco);
  if (::bind(fd, reinterpret_cast<const sockaddr *>(&indirizzo), sizeof indirizzo) != 0)
    return nullptr;
  // The folder is already the user's own; the peer check guards the rest.
  (void)::chmod(percorso.c_str(), 0600);
  if (::listen(fd, 64) != 0) return nullptr;
  return ascolto;
}

} // namespace morvel
