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

// How many hosts may be connected at once; each has a thread of its own,
// since each may wait the whole time for the page.
inline constexpr int connessioni_massime_ponte = 255;

// Sends "browser-richiesta" with `dati` to the page; false when it could not
// be sent. Called from a connection's thread.
using EmettiRichiesta = std::function<bool(const nlohmann::json &dati)>;

// Serves one connection, one request at a time, until it ends.
void servi_connessione_ponte(ConnessioneTubo &connessione, RichiestePonte &richieste,
                             const EmettiRichiesta &emetti, std::chrono::milliseconds attesa);

// Accepts until the listening end fails, each connection on a thread of its
// own; beyond `connessioni_massime_ponte` at once a connection is closed.
void servi_ponte(AscoltoTubo &ascolto, RichiestePonte &richieste, EmettiRichiesta emetti,
                 std::chrono::milliseconds attesa);

// Starts the server of this process over this user's socket, on a thread that
// lives as long as the process. False when there is no bridge: another
// application serves it, or no safe socket path exists.
bool avvia_server_ponte(EmettiRichiesta emetti);

} // namespace morvel
