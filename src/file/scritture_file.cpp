// The four writes of replica files: appending under the lock with a re-check
// of the path, rewriting through a flushed temporary file renamed over the
// target, creating only when absent, and removing.

#include "scritture_file.hpp"

#include "base64url.hpp"
#include "chiamate_file.hpp"
#include "letture_file.hpp"
#include "percorsi.hpp"
#include "serratura_file.hpp"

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

[[noreturn]] void fallisci(const char *operazione, const std::string &percorso, int codice) {
  throw ErroreFile(errore_operazione(operazione, percorso, codice));
}

std::string nome_finale(const std::string &percorso) {
  auto barra = percorso.rfind('/');
  return barra == std::string::npos ? percorso : percorso.substr(barra + 1);
}

// Refuses, before opening, a path that names something other than a regular
// file: opening a FIFO or a device for writing could block or act on hardware.
void solo_file_ordinario(const std::string &percorso) {
  struct stat st;
  if (!attributi(percorso, st)) return; // missing: the opening reports it
  if (S_ISDIR(st.st_mode)) fallisci("Apertura", percorso, EISDIR);
  if (!S_ISREG(st.st_mode)) {
    throw ErroreFile(errore_operazione("Apertura", percorso, non_file_ordinario));
  }
}

struct Apertura {
  Descrittore d; // closed when the file is missing and creation was not allowed
  bool creato = false;
};

// Opens for a locked write (read and write access, following links). Creates
// the file when missing only if `crea`, and says whether this call made it.
Apertura apri_per_scrivere(const std::string &percorso, bool crea) {
  solo_file_ordinario(percorso);
  for (;;) {
    Apertura a{Descrittore(apri(percorso, O_RDWR | O_NONBLOCK)), false};
    if (a.d.aperto()) {
      struct stat st;
      if (::fstat(a.d.fd(), &st) != 0) fallisci("Apertura", percorso, errno);
      if (!S_ISREG(st.st_mode)) {
        throw ErroreFile(errore_operazione("Apertura", percorso, non_file_ordinario));
      }
      return a;
    }
    if (errno != ENOENT) fallisci("Apertura", percorso, errno);
    if (!crea) return a;
    a.d = Descrittore(apri(percorso, O_RDWR | O_NONBLOCK | O_CREAT | O_EXCL));
    if (a.d.aperto()) {
      a.creato = true;
      return a;
    }
    // Someone else created it between the two opens: open theirs.
    if (errno != EEXIST) fallisci("Apertura", percorso, errno);
  }
}

// True while `percorso` still names the file open as `fd`. A rewrite renames a
// new file over the path, and a deletion unlinks it; a writer that locked the
// old file would otherwise write where no reader will ever look.
bool nomina_ancora(const std::string &percorso, int fd) {
  struct stat aperto, nominato;
  if (::fstat(fd, &aperto) != 0 || aperto.st_nlink == 0) return false;
  return attributi(percorso, nominato) && stesso_file(aperto, nominato);
}

// Opens `percorso` and holds its exclusive lock, waiting for another holder
// as long as the lock wait allows. When the file was replaced while we waited
// (the lock we got guards a file no longer named), the new file is opened and
// locked in turn, within the same wait.
Descrittore apri_con_blocco(const std::string &percorso, bool crea) {
  auto inizio = Orologio::now();
  for (;;) {
    Apertura a = apri_per_scrivere(percorso, crea);
    if (!a.d.aperto()) fallisci("Apertura", percorso, ENOENT);
    Blocco b = attendi_blocco_esclusivo(a.d.fd(), inizio);
    if (b.esito == EsitoBlocco::occupato) throw ErroreFile(testo_file_occupato);
    if (b.esito == EsitoBlocco::errore) fallisci("Blocco del file", percorso, b.codice);
    if (nomina_ancora(percorso, a.d.fd())) return std::move(a.d);
    if (Orologio::now() - inizio > attesa_limite) throw ErroreFile(testo_file_occupato);
  }
}

void scrivi_su_disco_la_cartella(const std::string &cartella) {
  if (int e = scrivi_su_disco_cartella(cartella); e != 0)
    fallisci("Scrittura su disco", cartella, e);
}

// A temporary file that is removed when the command ends, unless it has
// become the target.
class FileTemporaneo {
public:
  explicit FileTemporaneo(std::string percorso) : percorso_(std::move(percorso)) {}
  ~FileTemporaneo() {
    if (da_togliere_) ::unlink(percorso_.c_str());
  }
  FileTemporaneo(const FileTemporaneo &) = delete;
  FileTemporaneo &operator=(const FileTemporaneo &) = delete;

  const std::string &percorso() const { return percorso_; }
  // Created exclusively and without following a link, so a name planted in
  // the folder beforehand can never redirect the write.
  int crea(mode_t modo) {
    int fd = apri(percorso_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, modo);
    da_togliere_ = fd >= 0;
    return fd;
  }
  void tieni() { da_togliere_ = false; }

private:
  std::string percorso_;
  bool da_togliere_ = false;
};

} // namespace

std::vector<std::uint8_t> decodifica_dati(const std::string &dati) {
  DecodificaBase64 d = decodifica_base64url(dati);
  if (!d.errore.empty()) throw ErroreFile("Dati non validi: " + d.errore);
  return std::move(d.byte);
}

bool file_accoda(const std::string &percorso, std::uint64_t posizione, const std::string &dati,
                 std::uint64_t lunghezza_vista) {
  cartella_assoluta(percorso);
  Byte byte = decodifica_dati(dati);
  auto madre = cartella_madre(percorso);
  if (madre && !esiste(*madre)) throw ErroreFile("Cartella non trovata: " + *madre);

  // A missing file is only a match for an engine that saw it empty and writes
  // from the start; otherwise creating it would leave an empty file behind a
  // false answer.
  Apertura a = apri_per_scrivere(percorso, posizione == 0 && lunghezza_vista == 0);
  if (!a.d.aperto()) return false;
  int fd = a.d.fd();
  Blocco b = attendi_blocco_esclusivo(fd, Orologio::now());
  if (b.esito == EsitoBlocco::occupato) throw ErroreFile(testo_bunch_occupato);
  if (b.esito == EsitoBlocco::errore) fallisci("Blocco del file", percorso, b.codice);
  // Replaced or deleted while we waited: the engine must read the new file.
  if (!nomina_ancora(percorso, fd)) return false;

  struct stat st;
  if (::fstat(fd, &st) != 0) fallisci("Lettura delle dimensioni", percorso, errno);
  auto dimensione = static_cast<std::uint64_t>(st.st_size);
  if (dimensione != lunghezza_vista || posizione > dimensione) {
    sblocca(fd);
    return false;
  }
  if (posizione > static_cast<std::uint64_t>(LLONG_MAX)) fallisci("Troncamento", percorso, EFBIG);
  auto pos = static_cast<off_t>(posizione);
  if (::ftruncate(fd, pos) != 0) fallisci("Troncamento", percorso, errno);
  if (::lseek(fd, pos, SEEK_SET) < 0) fallisci("Posizionamento", percorso, errno);
  if (int e = scrivi_tutto(fd, byte.data(), byte.size()); e != 0) {
    fallisci("Scrittura", percorso, e);
  }
  if (::fsync(fd) != 0) fallisci("Scrittura su disco", percorso, errno);
  if (a.creato && madre) scrivi_su_disco_la_cartella(*madre);
  // A program that takes no lock may have renamed another file over the path
  // while we wrote: then these bytes are not in the file the engine reads.
  if (!nomina_ancora(percorso, fd)) return false;
  sblocca(fd);
  return true;
}

bool file_sostituisci(const std::string &percorso, const std::string &dati,
                      std::optional<std::uint64_t> lunghezza_vista) {
  cartella_assoluta(percorso);
  Byte byte = decodifica_dati(dati);
  Descrittore d = apri_con_blocco(percorso, !lunghezza_vista.has_value());
  struct stat st;
  if (::fstat(d.fd(), &st) != 0) fallisci("Lettura delle dimensioni", percorso, errno);
  if (lunghezza_vista && static_cast<std::uint64_t>(st.st_size) != *lunghezza_vista) {
    sblocca(d.fd());
    return false;
  }

  // Through a link, the file the link points to is the one replaced; the
  // link itself stays.
  std::string destinazione = percorso;
  struct stat proprio;
  if (::lstat(percorso.c_str(), &proprio) == 0 && S_ISLNK(proprio.st_mode)) {
    char *reale = ::realpath(percorso.c_str(), nullptr);
    if (reale == nullptr) fallisci("Apertura", percorso, errno);
    destinazione = reale;
    std::free(reale);
  }
  std::string cartella = cartella_madre(destinazione).value_or("/");

  // Never cut and rewrite in place: a crash or a full disk half way would
  // leave neither the old content nor the new. The new content is complete
  // and on the disk before it takes the name, in one step.
  FileTemporaneo temporaneo(unisci(cartella, nome_temporaneo(nome_finale(destinazione))));
  Descrittore t(temporaneo.crea(0600));
  if (!t.aperto()) fallisci("Scrittura", percorso, errno);
  // The new file keeps the permissions of the one it replaces.
  (void)::fchmod(t.fd(), st.st_mode & 07777);
  if (int e = scrivi_tutto(t.fd(), byte.data(), byte.size()); e != 0) {
    fallisci("Scrittura", percorso, e);
  }
  if (::fsync(t.fd()) != 0) fallisci("Scrittura su disco", percorso, errno);
  t.chiudi();
  // Renamed while the old file's lock is held, so no locked writer is half
  // way through it.
  if (::rename(temporaneo.percorso().c_str(), destinazione.c_str()) != 0) {
    fallisci("Scrittura", percorso, errno);
  }
  temporaneo.tieni();
  scrivi_su_disco_la_cartella(cartella);
  sblocca(d.fd());
  return true;
}

bool luogo_scrivi_se_non_esiste(const std::string &cartella, const std::string &percorso,
                                const std::string &dati) {
  std::string destinazione = percorso_nel_luogo(cartella, percorso);
  Byte byte = decodifica_dati(dati);
  if (esiste(destinazione)) return false;
  auto madre = cartella_madre(destinazione);
  if (!madre || madre->empty()) throw ErroreFile("Percorso senza cartella");
  if (int e = crea_cartelle_mancanti(*madre); e != 0)
    fallisci("Creazione della cartella", *madre, e);

  // Removed on every path: after the link it is a second name of the target,
  // and after a failure it is only a partial copy.
  FileTemporaneo temporaneo(unisci(*madre, nome_temporaneo(nome_finale(destinazione))));
  {
    Descrittore t(temporaneo.crea(0666));
    if (!t.aperto()) fallisci("Scrittura", temporaneo.percorso(), errno);
    if (int e = scrivi_tutto(t.fd(), byte.data(), byte.size()); e != 0) {
      fallisci("Scrittura", temporaneo.percorso(), e);
    }
    if (::fsync(t.fd()) != 0) fallisci("Scrittura su disco", temporaneo.percorso(), errno);
  }

  // A hard link makes the complete file appear under its name in one step,
  // and refuses a name that is already taken.
  if (::link(temporaneo.percorso().c_str(), destinazione.c_str()) == 0) {
    scrivi_su_disco_la_cartella(*madre);
    return true;
  }
  if (errno == EEXIST) return false;

  // A file system without hard links: create the target only if absent and
  // write it directly.
  Descrittore f(apri(destinazione, O_WRONLY | O_CREAT | O_EXCL, 0666));
  if (!f.aperto()) {
    if (errno == EEXIST) return false;
    fallisci("Scrittura", destinazione, errno);
  }
  int e = scrivi_tutto(f.fd(), byte.data(), byte.size());
  if (e == 0 && ::fsync(f.fd()) != 0) e = errno;
  if (e != 0) {
    // A partial block under its final name would pass for the real one.
    f.chiudi();
    ::unlink(destinazione.c_str());
    fallisci("Scrittura", destinazione, e);
  }
  scrivi_su_disco_la_cartella(*madre);
  return true;
}

void file_distruggi(const std::string &percorso) {
  cartella_assoluta(percorso);
  if (!nome_di_bunch(percorso)) throw ErroreFile("Si cancellano solo file .morvel.");
  Descrittore d;
  try {
    d = apri_con_blocco(percorso, false);
  } catch (const ErroreFile &) {
    // Already gone is what the caller wanted; any other reason to fail the
    // opening (an unreadable path, a busy file) is reported.
    struct stat st;
    if (!attributi(percorso, st) && (errno == ENOENT || errno == ENOTDIR)) return;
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
