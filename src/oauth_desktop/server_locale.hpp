#pragma once
// The loopback server of the desktop sign-in: the listener on 127.0.0.1, the
// connections read side by side, each request within fixed bounds, and the
// writing of one answer. Google's consent page sends the browser back
// here; nothing but this machine can connect.
//
// Blocking calls: run them on a blocking thread. Sends never raise SIGPIPE,
// so a browser that closes a tab early never ends the application.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvel {

// The fixed address of the redirect: Google's consent for a desktop client
// sends the browser to this port and path, so there is no fallback port.
inline constexpr std::uint16_t porta_ritorno = 47391;
inline constexpr std::string_view percorso_ritorno = "/ritorno";

// "http://127.0.0.1:47391/ritorno".
std::string uri_ritorno();

// A socket that is closed when released. Move-only.
class Presa {
public:
  Presa() = default;
  explicit Presa(int fd) : fd_(fd) {}
  Presa(Presa &&altro) noexcept : fd_(altro.fd_) { altro.fd_ = -1; }
  Presa &operator=(Presa &&altro) noexcept;
  Presa(const Presa &) = delete;
  Presa &operator=(const Presa &) = delete;
  ~Presa() { chiudi(); }

  int fd() const { return fd_; }
  bool valido() const { return fd_ >= 0; }
  void chiudi();

private:
  int fd_ = -1;
};

// The listener could not be bound; `what()` is the system's error text.
struct ErrorePorta : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Binds a listener on 127.0.0.1:`porta` with SO_REUSEADDR (so a port left in
// TIME_WAIT by the previous sign-in can be taken again) and never
// SO_REUSEPORT (which would let a second listener share it).
Presa apri_ascolto(std::uint16_t porta = porta_ritorno);

// One request as the server reads it: the bytes received, decoded as UTF-8
// with invalid sequences replaced.
struct RichiestaLocale {
  std::string testo;
  std::string metodo;    // the first word
  std::string bersaglio; // the second word, "/" without one
  std::string percorso;  // the target up to the first "?"
  std::string query;     // what follows the "?", empty without one
  std::string corpo;     // what follows the first "\r\n\r\n", empty without one
};

RichiestaLocale analizza_richiesta(std::string testo);

// What makes a request whole: its head (up to "\r\n\r\n"), or its head and
// the `Content-Length` bytes of body after it.
enum class FineRichiesta { testa, corpo };

// The connections of one sign-in's wait, read side by side: a connection
// that sends nothing, or trickles, never holds up another, so the browser's
// redirect is served as soon as it has arrived, however many idle
// connections came before it. Each connection has 5 s from its acceptance to
// send its request and at most `limite` bytes; one that reaches either bound,
// or closes, is handed over with what it sent. At most 32 are read at once: a
// further one takes the place of the oldest.
class AttesaLocale {
public:
  AttesaLocale(const Presa &ascolto, FineRichiesta fine, std::size_t limite);

  struct Arrivata {
    Presa connessione;
    std::string byte;
  };

  // Waits up to `attesa` for the next request: accepts every connection that
  // comes and reads them all. Nothing when none was handed over in time;
  // fails (std::runtime_error, the system's text) when the listener fails.
  std::optional<Arrivata> prossima(std::chrono::milliseconds attesa);

private:
  struct InLettura {
    Presa connessione;
    std::string byte;
    std::chrono::steady_clock::time_point scadenza;
  };
  bool intera(const InLettura &voce) const;

  const Presa &ascolto_;
  FineRichiesta fine_;
  std::size_t limite_;
  std::vector<InLettura> in_lettura_;
};

// Writes one HTTP/1.1 answer: the status line, Content-Type, Content-Length,
// Cache-Control "no-store" and Connection "close", an empty line and the
// body. Writes every byte, repeating an interrupted write; any other failure
// ends the writing silently.
void rispondi_http(const Presa &connessione, std::string_view stato, std::string_view tipo,
                   std::string_view corpo);

} // namespace morvel
