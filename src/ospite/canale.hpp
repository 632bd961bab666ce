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

// A request is served only when it comes from the web view of window "main",
// carries the interface's origin, and that view shows one of the
// interface's own documents (`documento`: the view's current address). This
// stops another page (an outside site reached by a link, a frame, a second
// view) from driving file writes or the exit through the channel; and also a
// "blob:" or "data:" document that became the main frame: it carries the
// interface's origin, but runs whatever its bytes say.
bool richiesta_ammessa(bool da_finestra_principale, std::string_view origine,
                       std::string_view documento);

// The command name from the path of "ipc://localhost/<name>", percent-decoded.
// Nothing when the path is not one segment or decodes to invalid bytes (a
// control character, a slash, a malformed escape).
std::optional<std::string> nome_da_percorso(std::string_view percorso);

// The envelope: a call's named arguments with bytes beside them, so that file
// contents travel raw instead of as base64url text inside JSON (a third more
// bytes, and an encoding pass on each side). Its body, sent with this content
// type, is:
//
//   4 bytes    N, the length of the JSON text, unsigned, most significant first
//   N bytes    the JSON text of the argument object (UTF-8)
//   the rest   the bytes, which stand for the command's byte argument:
//              `dati` of file_accoda, file_sostituisci,
//              luogo_scrivi_se_non_esiste and luogo_sostituisci (the key
//              `dati` is then absent);
//              for luogo_scrivi_molti, the blocks one after the other, cut by
//              the list of lengths under `lunghezze` (in place of `dati`)
//
// The JSON form with base64url `dati` keeps working for every command.
inline constexpr std::string_view tipo_busta = "application/x-morvel-busta";

// The payload of a request. A body sent as "application/octet-stream" is a
// bytes payload; one sent as `tipo_busta` is an envelope; anything else is
// read as JSON, an empty body as null. A body that is not JSON, or an
// envelope that is cut short, is a rejection, so the call still gets its one
// answer.
std::variant<Carico, Rifiuto> leggi_carico(std::string_view tipo_contenuto, std::string_view corpo);

// The answer to a request the channel refuses.
inline constexpr std::string_view testo_non_ammessa =
    "richiesta non ammessa: solo la finestra principale dell'app può chiamare l'ospite";

} // namespace morvel
