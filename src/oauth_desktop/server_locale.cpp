// The loopback server: bind, connections read side by side within their
// bounds, one answer per connection.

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

// Size of the stack buffer for each recv. One recv is made per ready connection per poll round, so
// a request arrives in pieces of at most 4096 bytes.
constexpr std::size_t pezzo_lettura = 4096;
// Set once, at accept, as the connection's deadline (scadenza). When it passes, the connection is
// handed over with whatever bytes it has sent.
constexpr auto tempo_lettura = std::chrono::seconds(5);
// At most this many connections are held in in_lettura_. Accepting one more first erases index 0,
// the oldest, and its Presa destructor closes that socket.
constexpr std::size_t connessioni_in_lettura = 32;

std::string errore_sistema(int numero) { return std::strerror(numero); }

// Lowers only ASCII A–Z and leaves every other byte as it is, so header names match without regard
// to ASCII case only.
std::string minuscolo(std::string_view t) {
  std::string r(t);
  for (auto &c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

// Trims spaces and tabs at the front, and spaces, tabs and a stray '\r' at the back.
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
    // The head is split on "\r\n". The last line has none, so it runs to the end of the head.
    std::size_t fine = testa.find("\r\n", inizio);
    if (fine == std::string_view::npos) fine = testa.size();
    std::string riga = minuscolo(testa.substr(inizio, fine - inizio));
    if (riga.rfind("content-length:", 0) == 0) {
      // substr(15) skips "content-length:". For example, the line "Content-Length: 12" leaves "
      // 12", which trims to "12", and the loop returns 12.
      std::string_view valore = rifila(std::string_view(riga).substr(15));
      // With at most 18 digits, n stays below 10^18, so the accumulation fits a 64-bit size_t
      // without wrapping.
      if (valore.empty() || valore.size() > 18) return 0;
      std::size_t n = 0;
      for (char c : valore) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<std::size_t>(c - '0');
      }
      return n;
    }
    // When the last line ran to the end, inizio becomes size + 2 and the loop stops.
    inizio = fine + 2;
  }
  return 0;
}

} // namespace

std::string uri_ritorno() {
  return "http://127.0.0.1:" + std::to_string(porta_ritorno) + std::string(percorso_ritorno);
}

Presa &Presa::operator=(Presa &&altro) noexcept {
  // Without this check, a self-move would close the descriptor it is meant to keep.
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
  // SOCK_CLOEXEC keeps the listener from being inherited across exec.
  Presa s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valido()) throw ErrorePorta(errore_sistema(errno));
  int uno = 1;
  ::setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &uno, sizeof uno);
  sockaddr_in indirizzo{};
  indirizzo.sin_family = AF_INET;
  indirizzo.sin_port = htons(porta);
  indirizzo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(s.fd(), reinterpret_cast<sockaddr *>(&indirizzo), sizeof indirizzo) != 0 ||
      ::listen(s.fd(), 64) != 0) {
    throw ErrorePorta(errore_sistema(errno));
  }
  // The listener is made non-blocking, so accept4 in prossima returns EAGAIN instead of blocking
  // when a polled connection vanishes before it is taken.
  int flag = ::fcntl(s.fd(), F_GETFL);
  if (flag < 0 || ::fcntl(s.fd(), F_SETFL, flag | O_NONBLOCK) != 0) {
    throw ErrorePorta(errore_sistema(errno));
  }
  return s;
}

RichiestaLocale analizza_richiesta(std::string byte) {
  RichiestaLocale r;
  r.testo = utf8_con_sostituzioni(byte);
  std::string_view t = r.testo;
  // Skips leading whitespace, then takes one run of non-space characters and leaves da just past
  // it. For example, "GET /ritorno?code=x HTTP/1.1" gives metodo "GET", percorso "/ritorno" and
  // query "code=x".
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
  // The body is everything after the blank line. It is not cut to Content-Length.
  if (fine_testa != std::string_view::npos) r.corpo = std::string(t.substr(fine_testa + 4));
  return r;
}

AttesaLocale::AttesaLocale(const Presa &ascolto, FineRichiesta fine, std::size_t limite)
    : ascolto_(ascolto), fine_(fine), limite_(limite) {}

bool AttesaLocale::intera(const InLettura &voce) const {
  std::size_t fine_testa = voce.byte.find("\r\n\r\n");
  if (fine_testa == std::string::npos) return false;
  if (fine_ == FineRichiesta::testa) return true;
  // Example: if the head ends at offset 40 and declares Content-Length 10, the request is whole at
  // 40 + 4 + 10 = 54 bytes.
  return voce.byte.size() >=
         fine_testa + 4 + lunghezza_dichiarata(std::string_view(voce.byte).substr(0, fine_testa));
}

std::optional<AttesaLocale::Arrivata> AttesaLocale::prossima(std::chrono::milliseconds attesa) {
  using Orologio = std::chrono::steady_clock;
  const auto fine_attesa = Orologio::now() + attesa;
  for (;;) {
    const auto adesso = Orologio::now();
    // A connection past its time is handed over with what it sent.
    for (auto it = in_lettura_.begin(); it != in_lettura_.end(); ++it) {
      // This runs before the deadline check, so a connection that is already expired is handed
      // over even when attesa is zero or has already run out.
      if (it->scadenza <= adesso) {
        Arrivata pronta{std::move(it->connessione), std::move(it->byte)};
        in_lettura_.erase(it);
        return pronta;
      }
    }
    if (adesso >= fine_attesa) return std::nullopt;
    // The poll timeout is the nearer of the overall deadline and the earliest connection deadline,
    // so each expiry is noticed on time.
    auto prossima_scadenza = fine_attesa;
    for (const auto &v : in_lettura_)
      prossima_scadenza = std::min(prossima_scadenza, v.scadenza);
    std::vector<pollfd> attese;
    // Slot 0 is the listener. Slot i + 1 matches in_lettura_[i].
    attese.push_back({ascolto_.fd(), POLLIN, 0});
    for (const auto &v : in_lettura_)
      attese.push_back({v.connessione.fd(), POLLIN, 0});
    auto resto =
        std::chrono::duration_cast<std::chrono::milliseconds>(prossima_scadenza - adesso).count();
    int n = ::poll(attese.data(), attese.size(), static_cast<int>(std::max<long long>(resto, 0)));
    if (n < 0) {
      // An interrupted poll goes round again, and the remaining time is recomputed from the clock.
      if (errno == EINTR) continue;
      throw std::runtime_error(errore_sistema(errno));
    }
    // On a timeout, the next pass either hands over the connection that expired or returns nothing
    // at the overall deadline.
    if (n == 0) continue;
    // Reads first, so that the indices of `attese` still match.
    for (std::size_t i = in_lettura_.size(); i-- > 0;) {
      // revents is also set for hang-up or error. recv then returns 0 or -1, and the connection is
      // handed over.
      if (attese[i + 1].revents == 0) continue;
      auto &v = in_lettura_[i];
      char buffer[pezzo_lettura];
      ssize_t letti = ::recv(v.connessione.fd(), buffer, sizeof buffer, MSG_DONTWAIT);
      // A wake-up with nothing to read leaves the entry waiting.
      if (letti < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
      if (letti > 0) v.byte.append(buffer, static_cast<std::size_t>(letti));
      // Closed, failed, whole, or past the bound (checked after each piece).
      if (letti <= 0 || v.byte.size() > limite_ || intera(v)) {
        Arrivata pronta{std::move(v.connessione), std::move(v.byte)};
        in_lettura_.erase(in_lettura_.begin() + static_cast<std::ptrdiff_t>(i));
        return pronta;
      }
    }
    if (attese[0].revents == 0) continue;
    // One connection is accepted per round, and only when no read was handed over.
    int fd = ::accept4(ascolto_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Gone before it was taken, or an interrupted call: nothing to serve.
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED)
        continue;
      throw std::runtime_error(errore_sistema(errno));
    }
    // A peer that stops reading cannot hold an answer's send for long.
    timeval cinque{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &cinque, sizeof cinque);
    if (in_lettura_.size() >= connessioni_in_lettura) in_lettura_.erase(in_lettura_.begin());
    in_lettura_.push_back({Presa(fd), {}, Orologio::now() + tempo_lettura});
  }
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
  // Partial sends are looped. The 5 s SO_SNDTIMEO set at accept makes a stalled send return -1,
  // and that ends the loop.
  while (scritti < risposta.size()) {
    // MSG_NOSIGNAL: a browser that closed the tab gives EPIPE, not SIGPIPE.
    ssize_t n = ::send(connessione.fd(), risposta.data() + scritti, risposta.size() - scritti,
                       MSG_NOSIGNAL);
    if (n > 0) {
      scritti += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A zero return or any error other than EINTR leaves the rest of the answer unsent.
      return;
    }
  }
}

} // namespace morvel
