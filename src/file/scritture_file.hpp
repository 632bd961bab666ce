#pragma once
// The three commands that change single-file replicas for the Bunch engine:
// compare-and-append, whole replacement, and deletion.
//
// Any thread may call these. Writers of one file, in this process and in
// other programs, are kept apart by an exclusive lock on the whole file,
// waited for a little over 10 seconds at most (the wait blocks the calling
// thread, never the main one: the host runs these on its pool). A write never
// loses a byte it has answered true for: rewrites go to a temporary file that
// is flushed and renamed over the target under the lock, an append checks
// that the path still names the file it locked, and an append that fails half
// way cuts the file back to what it was. Every failure is raised as
// ErroreFile with the text the page expects.

#include "dati_scrittura.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace morvel {

inline constexpr const char *testo_file_occupato =
    "Il file è occupato da un altro programma: riprova fra poco.";
inline constexpr const char *testo_bunch_occupato =
    "Il file del Bunch è occupato da un altro programma: riprova fra poco.";

// What a reader saw of a replica file, for an append that must land on that
// very file: its identity as the read answered it, and the bytes it ended with
// (base64url text, or bytes).
struct FileVisto {
  std::string identita;
  DatiScrittura coda;
};

// Compare-and-append: when the file is `lunghezza_vista` bytes long and
// `posizione` lies inside it, keeps its first `posizione` bytes, writes `dati`
// after them, flushes, and answers true. Otherwise answers false and writes
// nothing. With `visto`, the file must also still have that identity and end
// with those bytes. A missing file is created (0600) only when both numbers
// are 0 and nothing was seen of it. A failure leaves the file as it was (a
// full disk must not keep half a frame).
bool file_accoda(const std::string &percorso, std::uint64_t posizione, DatiScrittura dati,
                 std::uint64_t lunghezza_vista, std::optional<FileVisto> visto = std::nullopt);

// Replaces the whole content, atomically: readers see the old bytes or the new
// ones, never a mixture. With `lunghezza_vista`, only when the file still has
// that length (false otherwise) and never creating it; without, the file is
// created (0600) when missing. Through a link, the file it points at when the
// call begins is the one checked and replaced.
bool file_sostituisci(const std::string &percorso, DatiScrittura dati,
                      std::optional<std::uint64_t> lunghezza_vista);

// Deletes a Bunch file: only a path ending ".morvel" whose file begins with
// the container signature. A file that is already gone is success.
void file_distruggi(const std::string &percorso);

} // namespace morvel
