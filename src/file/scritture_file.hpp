#pragma once
// The four commands that change replica files for the Bunch engine.
//
// Called on the main thread, one command at a time. Writers of one file, in
// this process and in other programs, are kept apart by an exclusive lock on
// the whole file, waited for a little over 10 seconds at most. A write never
// loses a byte it has answered true for: rewrites go to a temporary file that
// is flushed and renamed over the target under the lock, and an append checks
// that the path still names the file it locked. Every failure is raised as
// ErroreFile with the text the page expects.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace morvel {

inline constexpr const char *testo_file_occupato =
    "Il file è occupato da un altro programma: riprova fra poco.";
inline constexpr const char *testo_bunch_occupato =
    "Il file del Bunch è occupato da un altro programma: riprova fra poco.";

// The bytes of a `dati` argument (base64url, padding optional), or
// "Dati non validi: {errore}".
std::vector<std::uint8_t> decodifica_dati(const std::string &dati);

// Compare-and-append: when the file is `lunghezza_vista` bytes long and
// `posizione` lies inside it, keeps its first `posizione` bytes, writes `dati`
// after them, flushes, and answers true. Otherwise answers false and writes
// nothing. A missing file is created only when both numbers are 0.
bool file_accoda(const std::string &percorso, std::uint64_t posizione, const std::string &dati,
                 std::uint64_t lunghezza_vista);

// Replaces the whole content, atomically: readers see the old bytes or the new
// ones, never a mixture. With `lunghezza_vista`, only when the file still has
// that length (false otherwise) and never creating it; without, the file is
// created when missing.
bool file_sostituisci(const std::string &percorso, const std::string &dati,
                      std::optional<std::uint64_t> lunghezza_vista);

// Adds a file to a folder place unless the name is taken: the complete file
// appears under its name in one step. True when written, false when already
// there. Creates the place's folders as needed.
bool luogo_scrivi_se_non_esiste(const std::string &cartella, const std::string &percorso,
                                const std::string &dati);

// Deletes a Bunch file: only a path ending ".morvel" whose file begins with
// the container signature. A file that is already gone is success.
void file_distruggi(const std::string &percorso);

} // namespace morvel
