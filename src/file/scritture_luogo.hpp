#pragma once
// Adding files to a folder place: one (`luogo_scrivi_se_non_esiste`) or many
// in one call (`luogo_scrivi_molti`), each only if its name is not taken; and
// putting a sound copy in place of a damaged one (`luogo_sostituisci`).
//
// Any thread may call these. Adding takes no lock: the files are content-
// addressed blocks written once, and a hard link makes a complete file appear
// under its name in one step or not at all. Nothing inside the place is
// reached through a link. What is created is private (files 0600, folders
// 0700), and temporary files that interrupted writes left in a folder are
// removed when this service next writes there. Every failure is raised as
// ErroreFile with the text the page expects.

#include "dati_scrittura.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace morvel {

// Adds a file to a folder place unless the name is taken: the complete file
// appears under its name in one step. True when written, false when already
// there. Creates the place's folders as needed.
bool luogo_scrivi_se_non_esiste(const std::string &cartella, const std::string &percorso,
                                DatiScrittura dati);

// The same for many files, in their order, answering how many were written.
// Each file gets exactly what `luogo_scrivi_se_non_esiste` would do with it,
// rules and texts included, and the first failure ends the call with its text
// (the files before it stay written, as they would one by one). The folders'
// entries reach the disk once for the whole call, before the answer.
std::uint64_t luogo_scrivi_molti(const std::string &cartella,
                                 const std::vector<std::string> &percorsi,
                                 std::vector<DatiScrittura> dati);

// Puts `dati` under `percorso` in the place, whatever the name holds now: the
// engine calls it only with bytes that match the block's name, to replace a
// copy whose bytes do not. The new file is complete and on the disk before it
// takes the name, in one step, so a reader sees the old file or the new one,
// never a mixture; the file it replaces is held under its exclusive lock
// meanwhile (with the bounded wait of the replica files). A name that is a
// link, a folder or anything but a plain file is refused, never replaced.
// A missing file (or sub-folder) is simply written.
void luogo_sostituisci(const std::string &cartella, const std::string &percorso,
                       DatiScrittura dati);

} // namespace morvel
