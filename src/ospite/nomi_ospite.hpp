#pragma once
// The names outside the 40 commands that the page may call on the command
// channel: the native file dialogs, the focus of the window and the system
// clipboard for copied secrets.
//
//   "plugin:dialog|open"  {options: {title, directory, multiple, defaultPath,
//                          filters: [{name, extensions: ["morvel"]}]}}
//                          → the chosen path, a list of paths when
//                            `multiple`, or null when cancelled
//   "plugin:dialog|save"  {options: {title, defaultPath, filters}}
//                          → the chosen path, or null
//   "plugin:window|focus" → null
//   "plugin:window|rinnova" {rotta} ends the page's web process and loads the
//                          interface afresh at `rotta` ("#/" then letters,
//                          digits, "/", "-", "_", ".", "%"; at most 200
//                          characters) → null, answered before the page ends
//   "plugin:clipboard|scrivi"   {testo} puts the text on the system clipboard
//                               → null
//   "plugin:clipboard|svuota_se" {testo} empties the system clipboard only
//                               when it still holds exactly that text
//                               → true when emptied, false when left alone
//
// The dialog options may also come as the argument object itself. Every
// member is optional; null counts as absent. The clipboard's `testo` is
// required, and may be a secret: it is never put into a rejection text.

#include "comando/argomenti.hpp"
#include "comando/risposta.hpp"
#include "piattaforma/applicazione.hpp"

#include <string>

namespace morvel {

// Reads the dialog options of the call `nome`. Raises ErroreArgomenti with the
// channel's "invalid args" text on a member of the wrong type, and the bytes
// text for a bytes payload.
OpzioniDialogo leggi_opzioni_dialogo(const std::string &nome, const Carico &carico);

// Whether `rotta` is a route the interface may be loaded afresh at.
bool rotta_ammessa(const std::string &rotta);

// Serves one of the names above on the main thread and returns true, the
// answer reaching `risolvi` exactly once (later, for a dialog); false for any
// other name. Without an application (no window) the call is rejected.
bool smista_nome_ospite(const std::string &nome, const Carico &carico, Applicazione *app,
                        Risolutore risolvi);

} // namespace morvel
