// The writes of single-file replicas: the path is resolved once, then the file
// is opened, locked, checked and written through that folder and name only;
// appending re-checks the path and cuts a failed append back; rewriting goes
// through a flushed temporary file renamed over the target; removing checks
// the signature first.

#include "scritture_file.hpp"

#include "chiamate_file.hpp"
#include "letture_file.hpp"
#include "percorsi.hpp"
#include "serratura_file.hpp"
#include "temporanei.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace morvel {

namespace {

using Byte = std::vector<std::uint8_t>;
using Orologio = std::chrono::steady_clock;

constexpr std::uint8_t firma[10] = {'M', 'O', 'R', 'V', 'E', 'L', '-', 'F', '1', '\n'};

// The most times one command opens a name that keeps changing under it.
constexpr int aperture_massime = 64;

constexpr const char *collegamento_comparso =
    "il percorso è diventato un collegamento simbolico durante la scrittura";

[[noreturn]] void fallisci(const char *operazione, const std::string &percorso, int codice) {
  throw ErroreFile(errore_operazione(operazione, percorso, codice));
}

[[noreturn]] void fallisci(const char *operazione, const std::string &percorso,
                           const char *descrizione) {
  throw ErroreFile(errore_operazione(operazione, percorso, descrizione));
}

// The file a replica path names, fixed once when a write begins: the folder
// that holds it, open, and its name there. A link at the path is followed
// here, once; from then on every step (open, lock, length check, rename) goes
// through this folder and name, never through the path again, so a link
// swapped meanwhile cannot send the write to a file that was never checked.
struct FileRisolto {
  std::string percorso; // as the page gave it, for the failure texts
  Descrittore cartella;
  std::string nome;
};

FileRisolto risolvi(const std::string &percorso) {
  FileRisolto r{percorso, {}, {}};
  if (percorso.find('\0') != std::string::npos) fallisci("Apertura", percorso, EINVAL);
  std::string bersaglio = percorso;
  struct stat proprio;
  if (::lstat(percorso.c_str(), &proprio) == 0 && S_ISLNK(proprio.st_mode)) {
    char *reale = ::realpath(percorso.c_str(), nullptr);
    if (reale == nullptr) fallisci("Apertura", percorso, errno);
    bersaglio = reale;
    std::free(reale);
  }
  if (bersaglio.size() > 1 && bersaglio.back() == '/') {
    // "r.morvel/" names a folder or nothing, never the file r.morvel.
    struct stat st;
    if (!attributi(bersaglio, st)) fallisci("Apertura", percorso, errno);
    fallisci("Apertura", percorso, S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR);
  }
  auto madre = cartella_madre(bersaglio);
  if (!madre) fallisci("Apertura", percorso, EISDIR);
  if (madre->empty()) madre = ".";
  r.nome = bersaglio.substr(bersaglio.rfind('/') + 1);
  r.cartella = Descrittore(apri(*madre, O_RDONLY | O_DIRECTORY));
  if (!r.cartella.aperto()) fallisci("Apertura", percorso, errno);
  return r;
}

struct Apertura {
  Descrittore d; // closed when the file is missing and creation was not allowed
  bool creato = false;
};

// Opens the resolved file for a locked write (read and write access), never
// through a link and never a FIFO or a device. Creates it when missing only
// if `crea`, and says whether this call made it.
Apertura apri_per_scrivere(const FileRisolto &r, bool crea) {
  const char *nome = r.nome.c_str();
  for (int i = 0; i < aperture_massime; ++i) {
    struct stat st;
    if (::fstatat(r.cartella.fd(), nome, &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(st.st_mode)) fallisci("Apertura", r.percorso, EISDIR);
      if (S_ISLNK(st.st_mode)) fallisci("Apertura", r.percorso, collegamento_comparso);
      if (!S_ISREG(st.st_mode)) fallisci("Apertura", r.percorso, non_file_ordinario);
    }
    Apertura a{Descrittore(apri_in(r.cartella.fd(), nome, O_RDWR | O_NONBLOCK | O_NOFOLLOW)),
               false};
    if (a.d.aperto()) {
      if (::fstat(a.d.fd(), &st) != 0) fallisci("Apertura", r.percorso, errno);
      if (!S_ISREG(st.st_mode)) fallisci("Apertura", r.percorso, non_file_ordinario);
      return a;
    }
    if (errno == ELOOP) fallisci("Apertura", r.percorso, collegamento_comparso);
    if (errno != ENOENT) fallisci("Apertura", r.percorso, errno);
    if (!crea) return a;
    a.d = Descrittore(apri_in(r.cartella.fd(), nome,
                              O_RDWR | O_NONBLOCK | O_NOFOLLOW | O_CREAT | O_EXCL, modo_file));
    if (a.d.aperto()) {
      a.creato = true;
      return a;
    }
    // Someone else created it between the two opens: open theirs.
    if (errno != EEXIST) fallisci("Apertura", r.percorso, errno);
  }
  fallisci("Apertura", r.percorso, EAGAIN);
}

// True while the resolved name still names the file open as `fd`. A rewrite
// renames a new file over the name, and a deletion unlinks it; a writer that
// locked the old file would otherwise write where no reader will ever look.
bool nomina_ancora(const FileRisolto &r, int fd) {
  struct stat aperto, nominato;
  if (::fstat(fd, &aperto) != 0 || aperto.st_nlink == 0) return false;
  return ::fstatat(r.cartella.fd(), r.nome.c_str(), &nominato, AT_SYMLINK_NOFOLLOW) == 0 &&
         stesso_file(aperto, nominato);
}

// Opens the resolved file and holds its exclusive lock, waiting for another
// holder as long as the lock wait allows. When the file was replaced while we
// waited (the lock we got guards a file no longer named), the new file is
// opened and locked in turn, within the same wait.
Descrittore apri_con_blocco(const FileRisolto &r, bool crea) {
  auto inizio = Orologio::now();
  for (;;) {
    Apertura a = apri_per_scrivere(r, crea);
    if (!a.d.aperto()) fallisci("Apertura", r.percorso, ENOENT);
    Blocco b = attendi_blocco_esclusivo(a.d.fd(), inizio);
    if (b.esito == EsitoBlocco::occupato) throw ErroreFile(testo_file_occupato);
    if (b.esito == EsitoBlocco::errore) fallisci("Blocco del file", r.percorso, b.codice);
    if (nomina_ancora(r, a.d.fd())) return std::move(a.d);
    if (Orologio::now() - inizio > attesa_limite) throw ErroreFile(testo_file_occupato);
  }
}

int scrivi_tutto_in(int fd, const std::uint8_t *dati, std::size_t n, off_t da) {
  std::size_t scritti = 0;
  while (scritti < n) {
    ssize_t w = ::pwrite(fd, dati + scritti, n - scritti, da + static_cast<off_t>(scritti));
    if (w < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (w == 0) return EIO;
    scritti += static_cast<std::size_t>(w);
  }
  return 0;
}

// Puts back what an append changed: the bytes it wrote over (an abandoned
// tail that the engine meant to cut) and the length. Best effort: the
// failure already being reported is the one that matters.
void ripristina(int fd, off_t posizione, const Byte &coda, off_t lunghezza) {
  if (!coda.empty()) (void)scrivi_tutto_in(fd, coda.data(), coda.size(), posizione);
  if (::ftruncate(fd, lunghezza) != 0) return;
  (void)::fsync(fd);
}

// True when the file open as `fd`, `st` its attributes, is the one a reader
// saw: the same identity, and its last bytes those it saw at the end. The
// length alone cannot tell a file rolled back to an older copy of the same
// length, or rewritten in place, from the one the engine read; an append onto
// such a file would follow bytes the engine never parsed.
bool e_il_file_visto(int fd, const struct stat &st, const std::string &identita, const Byte &coda,
                     const std::string &percorso) {
  if (identita_file(st) != identita) return false;
  auto lunghezza = static_cast<std::uint64_t>(st.st_size);
  if (coda.size() > lunghezza) return false;
  if (coda.empty()) return true;
  Byte ora(coda.size());
  auto da = static_cast<off_t>(lunghezza - coda.size());
  std::size_t letti = 0;
  while (letti < ora.size()) {
    ssize_t n = ::pread(fd, ora.data() + letti, ora.size() - letti, da + static_cast<off_t>(letti));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fallisci("Lettura", percorso, errno);
    if (n == 0) return false;
    letti += static_cast<std::size_t>(n);
  }
  return ora == coda;
}

} // namespace

bool file_accoda(const std::string &percorso, std::uint64_t posizione, DatiScrittura dati,
                 std::uint64_t lunghezza_vista, std::optional<FileVisto> visto) {
  cartella_assoluta(percorso);
  Byte byte = byte_di(std::move(dati));
  std::optional<Byte> coda_vista;
  if (visto) coda_vista = byte_di(std::move(visto->coda));
  auto madre = cartella_madre(percorso);
  if (madre && !esiste(*madre)) throw ErroreFile("Cartella non trovata: " + cita(*madre));
  FileRisolto r = risolvi(percorso);

  // A missing file is only a match for an engine that saw it empty and writes
  // from the start; otherwise creating it would leave an empty file behind a
  // false answer.
  Apertura a = apri_per_scrivere(r, posizione == 0 && lunghezza_vista == 0 && !visto);
  if (!a.d.aperto()) return false;
  int fd = a.d.fd();
  Blocco b = attendi_blocco_esclusivo(fd, Orologio::now());
  if (b.esito == EsitoBlocco::occupato) throw ErroreFile(testo_bunch_occupato);
  if (b.esito == EsitoBlocco::errore) fallisci("Blocco del file", percorso, b.codice);
  // Replaced or deleted while we waited: the engine must read the new file.
  if (!nomina_ancora(r, fd)) return false;

  struct stat st;
  if (::fstat(fd, &st) != 0) fallisci("Lettura delle dimensioni", percorso, errno);
  auto dimensione = static_cast<std::uint64_t>(st.st_size);
  if (dimensione != lunghezza_vista || posizione > dimensione ||
      (visto && !e_il_file_visto(fd, st, visto->identita, *coda_vista, percorso))) {
    sblocca(fd);
    return false;
  }
  if (posizione > static_cast<std::uint64_t>(LLONG_MAX) - byte.size()) {
    fallisci("Scrittura", percorso, EFBIG);
  }
  auto pos = static_cast<off_t>(posizione);
  auto originale = static_cast<off_t>(dimensione);
  auto fine = pos + static_cast<off_t>(byte.size());

  // The bytes the append writes over are kept, so that a failure can put the
  // file back exactly as it was.
  Byte coda;
  if (pos < originale) {
    coda.resize(static_cast<std::size_t>(std::min(originale, fine) - pos));
    ssize_t letti = ::pread(fd, coda.data(), coda.size(), pos);
    if (letti < 0 || static_cast<std::size_t>(letti) != coda.size()) {
      fallisci("Lettura", percorso, letti < 0 ? errno : EIO);
    }
  }
  // On a full disk the write stops half way; what it got onto the disk is cut
  // away again, or the partial frame would keep the disk full and sit in the
  // file for ever.
  if (int e = scrivi_tutto_in(fd, byte.data(), byte.size(), pos); e != 0) {
    ripristina(fd, pos, coda, originale);
    fallisci("Scrittura", percorso, e);
  }
  if (fine < originale && ::ftruncate(fd, fine) != 0) {
    int e = errno;
    ripristina(fd, pos, coda, originale);
    fallisci("Troncamento", percorso, e);
  }
  if (::fsync(fd) != 0) {
    int e = errno;
    ripristina(fd, pos, coda, originale);
    fallisci("Scrittura su disco", percorso, e);
  }
  if (a.creato) {
    if (int e = scrivi_su_disco_fd_cartella(r.cartella.fd()); e != 0) {
      fallisci("Scrittura su disco", percorso, e);
    }
  }
  // A program that takes no lock may have renamed another file over the path
  // while we wrote: then these bytes are not in the file the engine reads.
  if (!nomina_ancora(r, fd)) return false;
  sblocca(fd);
  return true;
}

bool file_sostituisci(const std::string &percorso, DatiScrittura dati,
                      std::optional<std::uint64_t> lunghezza_vista) {
  cartella_assoluta(percorso);
  Byte byte = byte_di(std::move(dati));
  FileRisolto r = risolvi(percorso);
  Descrittore d = apri_con_blocco(r, !lunghezza_vista.has_value());
  struct stat st;
  if (::fstat(d.fd(), &st) != 0) fallisci("Lettura delle dimensioni", percorso, errno);
  if (lunghezza_vista && static_cast<std::uint64_t>(st.st_size) != *lunghezza_vista) {
    sblocca(d.fd());
    return false;
  }

  togli_temporanei_abbandonati_ogni_tanto(r.cartella.fd());
  // Never cut and rewrite in place: a crash or a full disk half way would
  // leave neither the old content nor the new. The new content is complete
  // and on the disk before it takes the name, in one step.
  Temporaneo temporaneo(r.cartella.fd(), r.nome);
  if (!temporaneo.aperto()) fallisci("Scrittura", percorso, temporaneo.errore());
  // The new file keeps the permissions of the one it replaces.
  (void)::fchmod(temporaneo.fd(), st.st_mode & 07777);
  if (int e = scrivi_tutto(temporaneo.fd(), byte.data(), byte.size()); e != 0) {
    fallisci("Scrittura", percorso, e);
  }
  if (::fsync(temporaneo.fd()) != 0) fallisci("Scrittura su disco", percorso, errno);
  // Renamed while the old file's lock is held, so no locked writer is half
  // way through it; and onto the name that was checked, in the folder that
  // was resolved.
  if (::renameat(r.cartella.fd(), temporaneo.nome().c_str(), r.cartella.fd(), r.nome.c_str()) !=
      0) {
    fallisci("Scrittura", percorso, errno);
  }
  temporaneo.tieni();
  if (int e = scrivi_su_disco_fd_cartella(r.cartella.fd()); e != 0) {
    fallisci("Scrittura su disco", percorso, e);
  }
  sblocca(d.fd());
  return true;
}

void file_distruggi(const std::string &percorso) {
  cartella_assoluta(percorso);
  if (!nome_di_bunch(percorso)) throw ErroreFile("Si cancellano solo file .morvel.");
  Descrittore d;
  try {
    d = apri_con_blocco(risolvi(percorso), false);
  } catch (const ErroreFile &) {
    // Already gone is what the caller wanted, but only a file known gone:
    // its folder is there and the file is not. A folder moved away or a
    // volume not mounted still holds the file somewhere, and saying it is
    // deleted would end the retries that were to delete it. Any other
    // reason to fail the opening (an unreadable path, a busy file) is
    // reported.
    struct stat st;
    if (!attributi(percorso, st) && (errno == ENOENT || errno == ENOTDIR)) {
      auto madre = cartella_madre(percorso);
      if (madre && !e_cartella(*madre)) throw ErroreFile("Cartella non trovata: " + cita(*madre));
      return;
    }
    throw;
  }
  std::uint8_t inizio[sizeof firma];
  ssize_t letti;
  do {
    letti = ::read(d.fd(), inizio, sizeof inizio);
  } while (letti < 0 && errno == EINTR);
  if (letti < 0) fallisci("Lettura", percorso, errno);
  sblocca(d.fd());
  if (static_cast<std::size_t>(letti) < sizeof firma ||
      std::memcmp(inizio, firma, sizeof firma) != 0) {
    throw ErroreFile("Questo file non è un Bunch morvel: non lo cancello.");
  }
  d.chiudi();
  if (::unlink(percorso.c_str()) != 0) fallisci("Cancellazione", percorso, errno);
}

} // namespace morvel
