// Whole-file open file description locks, taken at once or waited for with a
// deadline, so writers of one replica never interleave.

#include "serratura_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <thread>

namespace morvel {

namespace {

int richiesta(int fd, short tipo) {
  struct flock f {};
  f.l_type = tipo;
  f.l_whence = SEEK_SET;
  f.l_start = 0;
  f.l_len = 0; // to the end and beyond: the whole file, however it grows
  f.l_pid = 0; // must be 0 for open file description locks
  int r;
  do {
    r = ::fcntl(fd, F_OFD_SETLK, &f);
  } while (r < 0 && errno == EINTR);
  return r;
}

} // namespace

Blocco prova_blocco(int fd, bool esclusivo) {
  if (richiesta(fd, esclusivo ? F_WRLCK : F_RDLCK) == 0) return {EsitoBlocco::preso};
  int e = errno;
  if (e == EAGAIN || e == EACCES) return {EsitoBlocco::occupato, e};
  return {EsitoBlocco::errore, e};
}

Blocco attendi_blocco_esclusivo(int fd, std::chrono::steady_clock::time_point inizio) {
  for (;;) {
    Blocco b = prova_blocco(fd, true);
    if (b.esito != EsitoBlocco::occupato) return b;
    if (std::chrono::steady_clock::now() - inizio > attesa_limite) return b;
    std::this_thread::sleep_for(attesa_passo);
  }
}

void sblocca(int fd) { (void)richiesta(fd, F_UNLCK); }

} // namespace morvel
