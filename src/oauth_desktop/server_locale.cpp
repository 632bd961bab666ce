// The loopback server: bind, accept, bounded reads, one answer per
// connection.

#include "server_locale.hpp"

#include "comando/testo_utf8.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace morvel {

namespace {

constexpr std::size_t pezzo_lettura = 4096;
constexpr auto tempo_lettura = std::chrono::seconds(5);

std::string errore_sistema(int numero) { return std::strerror(numero); }

// Waits until the socket has data or `scadenza` passes; false on time-out.
bool attendi_dati(int fd, std::chrono::steady_clock::time_point scadenza) {
  for (;;) {
    auto resto = std::chrono::duration_cast<std::chrono::milliseconds>(
        scadenza - std::chrono::steady_clock::now());
    if (resto.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    int n = ::poll(&p, 1, static_cast<int>(resto.count()));
    if (n > 0) return true;
    if (n == 0) return false;
    if (errno != EINTR) return false;
  }
}

// Reads at most `massimo` bytes into `dove`; 0 on close, time-out or failure.
std::size_t leggi_pezzo(int fd, std::string &dove, std::size_t massimo,
                        std::chrono::steady_clock::time_point scadenza) {
  if (!attendi_dati(fd, scadenza)) return 0;
  char buffer[pezzo_lettura];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, std::min(massimo, sizeof buffer), 0);
    if (n > 0) {
      dove.append(buffer, static_cast<std::size_t>(n));
      return static_cast<std::size_t>(n);
    }
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

std::string minuscolo(std::string_view t) {
  std::string r(t);
  for (auto &c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

std::string_view rifila(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t'))
    t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) {
    t.remove_suffix(1);
  }
  return t;
}

// The value of the first head line that begins "content-length:" in any
// case; an invalid number counts as 0, and so does a missing line.
std::size_t lunghezza_dichiarata(std::string_view testa) {
  std::size_t inizio = 0;
  while (inizio < testa.size()) {
    std::size_t fine = testa.find("\r\n", inizio);
    if (fine == std::string_view::npos) fine = testa.size();
    std::string riga = minuscolo(testa.substr(inizio, fine - inizio));
    if (riga.rfind("content-length:", 0) == 0) {
      std::string_view valore = rifila(std::string_view(riga).substr(15));
      if (valore.empty() || valore.size() > 18) return 0;
      std::size_t n = 0;
      for (char c : valore) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::size_t>(c - '0');
      }
      return n;
    }
    inizio = fine + 2;
  }
  return 0;
}

} // namespace

std::string uri_ritorno() {
  return "http://127.0.0.1:" + std::to_string(porta_ritorno) + std::string(percorso_ritorno);
}

Presa &Presa::operator=(Presa &&altro) noexcept {
  if (this != &altro) {
    chiudi();
    fd_ = altro.fd_;
    altro.fd_ = -1;
  }
  return *this;
}

void Presa::chiudi() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Presa apri_ascolto(std::uint16_t porta) {
  Presa s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valido()) throw ErrorePorta(errore_sistema(errno));
  int uno = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
  sockaddr_in indirizzo{};
  indirizzo.sin_family = AF_INET;
  indirizzo.sin_port = htons(porta);
  indirizzo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s.fd(), reinterpret_cast<sockaddr *>(&indirizzo), sizeof indirizzo) != 0 ||
      ::listen(s.fd(), 8) != 0) {
    throw ErrorePorta(errore_sistema(errno));
  }
  int flag = ::fcntl(s.fd(), F_GETFL);
  if (flag < 0 || ::fcntl(s.fd(), F_SETFL, flag | O_NONBLOCK) != 0) {
    throw ErrorePorta(errore_sistema(errno));
  }
  return s;
}

std::optional<Presa> accetta(const Presa &ascolto, std::chrono::milliseconds attesa) {
  pollfd p{ascolto.fd(), POLLIN, 0};
  int n = ::poll(&p, 1, static_cast<int>(attesa.count()));
  if (n < 0 && errno != EINTR) throw std::runtime_error(errore_sistema(errno));
  if (n <= 0) return std::nullopt;
  int fd = ::accept4(ascolto.fd(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) {
    // Gone before it was taken, or an interrupted call: nothing to serve.
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
      return std::nullopt;
    }
    throw std::runtime_error(errore_sistema(errno));
  }
  // A peer that stops reading cannot hold an answer's send for long.
  timeval cinque{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &cinque, sizeof cinque);
  return Presa(fd);
}

RichiestaLocale analizza_richiesta(std::string byte) {
  RichiestaLocale r;
  r.testo = utf8_con_sostituzioni(byte);
  std::string_view t = r.testo;
  auto parola = [&](std::size_t &da) {
    while (da < t.size() && std::isspace(static_cast<unsigned char>(t[da])))
      ++da;
    std::size_t inizio = da;
    while (da < t.size() && !std::isspace(static_cast<unsigned char>(t[da])))
      ++da;
    return std::string(t.substr(inizio, da - inizio));
  };
  std::size_t p = 0;
  r.metodo = parola(p);
  r.bersaglio = parola(p);
  if (r.bersaglio.empty()) r.bersaglio = "/";
  std::size_t domanda = r.bersaglio.find('?');
  r.percorso = r.bersaglio.substr(0, domanda);
  if (domanda != std::string::npos) r.query = r.bersaglio.substr(domanda + 1);
  std::size_t fine_testa = t.find("\r\n\r\n");
  if (fine_testa != std::string_view::npos) r.corpo = std::string(t.substr(fine_testa + 4));
  return r;
}

std::string leggi_richiesta_intera(const Presa &connessione, std::size_t limite) {
  std::string ricevuti;
  for (;;) {
    // The read time-out applies to each read, as a blocking socket's would.
    auto scadenza = std::chrono::steady_clock::now() + tempo_lettura;
    if (leggi_pezzo(connessione.fd(), ricevuti, pezzo_lettura, scadenza) == 0) break;
    if (ricevuti.size() > limite) break;
    std::size_t fine_testa = ricevuti.find("\r\n\r\n");
    if (fine_testa != std::string::npos &&
        ricevuti.size() >=
            fine_testa + 4 +
                lunghezza_dichiarata(std::string_view(ricevuti).substr(0, fine_testa))) {
      break;
    }
  }
  return ricevuti;
}

std::string leggi_testa(const Presa &connessione, std::size_t limite) {
  std::string ricevuti;
  // One bound for the whole head: a peer that trickles a byte at a time
  // cannot hold the wait longer than a silent one.
  auto scadenza = std::chrono::steady_clock::now() + tempo_lettura;
  while (ricevuti.size() < limite && ricevuti.find("\r\n\r\n") == std::string::npos) {
    if (leggi_pezzo(connessione.fd(), ricevuti, limite - ricevuti.size(), scadenza) == 0) break;
  }
  return ricevuti;
}

void rispondi_http(const Presa &connessione, std::string_view stato, std::string_view tipo,
                   std::string_view corpo) {
  std::string risposta = "HTTP/1.1 ";
  risposta += stato;
  risposta += "\r\nContent-Type: ";
  risposta += tipo;
  risposta += "\r\nContent-Length: " + std::to_string(corpo.size());
  risposta += "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n";
  risposta += corpo;
  std::size_t scritti = 0;
  while (scritti < risposta.size()) {
    // MSG_NOSIGNAL: a browser that closed the tab gives EPIPE, not SIGPIPE.
    ssize_t n = ::send(connessione.fd(), risposta.data() + scritti, risposta.size() - scritti,
                       MSG_NOSIGNAL);
    if (n > 0) {
      scritti += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return;
    }
  }
}

} // namespace morvel
