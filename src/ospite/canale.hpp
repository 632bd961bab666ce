#pragma once
// The pure half of the command channel between the page and the host: who
// may call, what a request names, and how its body becomes a payload. The
// platform layer does the transport; this decides.

#include "comando/argomenti.hpp"
#include "comando/risposta.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace morvel {

// A request is served only when it comes from the web view of window "main"
// and carries the interface's origin. This stops another page (an outside
// site reached by a link, a frame, a second view) from driving file writes or
// the exit through the channel.
bool richiesta_ammessa(bool da_finestra_principale, std::string_view origine);

// The command name from the path of "ipc://localhost/<name>", percent-decoded.
// Nothing when the path is not one segment or decodes to invalid bytes (a
// control character, a slash, a malformed escape).
std::optional<std::string> nome_da_percorso(std::string_view percorso);

// The payload of a request. A body sent as "application/octet-stream" is a
// bytes payload; anything else is read as JSON, an empty body as null. A body
// that is not JSON is a rejection, so the call still gets its one answer.
std::variant<Carico, Rifiuto> leggi_carico(std::string_view tipo_contenuto, std::string_view corpo);

// The answer to a request the channel refuses.
inline constexpr std::string_view testo_non_ammessa =
    "richiesta non ammessa: solo la finestra principale dell'app può chiamare l'ospite";

} // namespace morvel
