#pragma once
// The application's end of the bridge: it accepts the bridge hosts' local
// connections, hands each request line to the page as the event
// "browser-richiesta" ({id, msg}), waits for the page's `browser_risposta`
// and writes the answer back as one JSON line.

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "piattaforma/tubo_ponte.hpp"
#include "richieste_ponte.hpp"

namespace morvel {

// How long a request waits for the page's answer.
inline constexpr std::chrono::milliseconds attesa_risposta_ponte = std::chrono::seconds(120);

// How long a connection may take to send a whole request line, counted from
// when it is waiting for one: a host sends each line in one go, so a
// connection silent (or trickling) for this long is closed. A host whose
// connection was closed while idle opens a new one for its next message.
inline constexpr std::chrono::milliseconds attesa_riga_ponte = std::chrono::seconds(10);

// How many hosts may be connected at once; each has a thread of its own,
// since each may wait the whole time for the page.
inline constexpr int connessioni_massime_ponte = 255;

// Sends "browser-richiesta" with `dati` to the page; false when it could not
// be sent. Called from a connection's thread.
using EmettiRichiesta = std::function<bool(const nlohmann::json &dati)>;

// The time bounds of the server: the page's answer, and a request line.
struct LimitiPonte {
  std::chrono::milliseconds risposta = attesa_risposta_ponte;
  std::chrono::milliseconds riga = attesa_riga_ponte;
  int connessioni = connessioni_massime_ponte;
};

// Accepts until the listening end fails, each connection on a thread of its
// own, serving one request at a time. Each request reaches the page once the
// page listens, and again when the page it went to was loaded afresh before
// answering. A connection that sends no whole line within `limiti.riga` is closed;
// with `limiti.connessioni` open, a new one takes the place of the one idle
// the longest, and is refused only when every one is busy with a request.
void servi_ponte(AscoltoTubo &ascolto, RichiestePonte &richieste, EmettiRichiesta emetti,
                 LimitiPonte limiti = {});

// Starts the server of this process over this user's socket, on a thread that
// lives as long as the process. False when there is no bridge: another
// application serves it, or no safe socket path exists.
bool avvia_server_ponte(EmettiRichiesta emetti);

} // namespace morvel
