#pragma once
// Whole-file locks that keep writers of one replica file apart, in this
// process and in other programs.
//
// Open file description locks: they belong to one open of the file, conflict
// with every other open (also in this process) and with classic record locks
// of other programs, and are released when that open is closed. Any thread
// may call these; the wait blocks the calling thread.

#include <chrono>

namespace morvel {

enum class EsitoBlocco {
  preso,    // the lock is held through this descriptor
  occupato, // another holder refused it until the deadline
  errore,   // the request failed for another reason (`codice`)
};

struct Blocco {
  EsitoBlocco esito;
  int codice = 0; // errno value when `esito` is `errore`
};

// How long a write waits for another holder: tries every `passo` until more
// than `limite` has passed since the first attempt.
inline constexpr std::chrono::milliseconds attesa_limite{10'000};
inline constexpr std::chrono::milliseconds attesa_passo{100};

// One attempt, without waiting: exclusive (needs a descriptor open for
// writing) or shared (for reading), over the whole file.
Blocco prova_blocco(int fd, bool esclusivo);

// The exclusive lock with the bounded wait. `inizio` is when the first
// attempt was made (or is being made now); a caller that reopens the file
// and waits again passes the same `inizio`, so the whole wait stays bounded.
Blocco attendi_blocco_esclusivo(int fd, std::chrono::steady_clock::time_point inizio);

// Releases the lock through `fd`; a range that is not locked counts as
// unlocked, and a failure is ignored (closing releases it in any case).
void sblocca(int fd);

} // namespace morvel
