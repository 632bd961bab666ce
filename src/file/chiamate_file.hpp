#pragma once
// Thin wrappers around the system calls of the file and place service.
//
// Every path goes through a check that refuses an embedded NUL (EINVAL): the
// C library would silently cut the path there and act on another file. Every
// descriptor is opened close-on-exec, so no child process inherits a replica
// file or its lock. Failures are reported as errno values; the callers turn
// them into the page's texts. Any thread may call these.
//
// What this service creates is private to the user: files 0600, folders 0700
// (a replica's blocks are encrypted, but their names, sizes and times still
// tell others when and how much the user saves).

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace morvel {

// An open descriptor, closed when it goes out of scope. Closing also releases
// any lock taken through it.
class Descrittore {
public:
  Descrittore() = default;
  explicit Descrittore(int fd) : fd_(fd) {}
  Descrittore(Descrittore &&altro) noexcept : fd_(std::exchange(altro.fd_, -1)) {}
  Descrittore &operator=(Descrittore &&altro) noexcept;
  Descrittore(const Descrittore &) = delete;
  Descrittore &operator=(const Descrittore &) = delete;
  ~Descrittore() { chiudi(); }

  int fd() const { return fd_; }
  bool aperto() const { return fd_ >= 0; }
  void chiudi();
  // Gives up ownership: the caller closes the descriptor from now on.
  int rilascia() { return std::exchange(fd_, -1); }

private:
  int fd_ = -1;
};

// The modes of what this service creates.
inline constexpr mode_t modo_file = 0600;
inline constexpr mode_t modo_cartella = 0700;

// open(2) with O_CLOEXEC and O_NOCTTY added. Returns -1 with errno set.
int apri(const std::string &percorso, int flag, mode_t modo = modo_file);

// openat(2) relative to a folder descriptor, with the same additions.
int apri_in(int cartella, const char *nome, int flag, mode_t modo = modo_file);

// stat(2), following links. False with errno set on failure.
bool attributi(const std::string &percorso, struct stat &st);

// The path exists (following links); a path that cannot be looked at does not.
bool esiste(const std::string &percorso);
bool e_cartella(const std::string &percorso);
bool e_file_ordinario(const std::string &percorso);

// Reads from the current position to the end of the file into `dati`, but
// never more than `limite` bytes: a file that holds more (also one that grows
// while it is read) gives EFBIG, and `dati` is then left empty. Returns 0 or
// an errno value.
int leggi_tutto(int fd, std::vector<std::uint8_t> &dati, std::uint64_t limite);

// Reads until `n` bytes or the end of the file. Returns the count read, or -1
// with errno set.
long leggi_fino_a(int fd, std::uint8_t *dove, std::size_t n);

// Writes every byte, retrying short writes. Returns 0 or an errno value.
int scrivi_tutto(int fd, const std::uint8_t *dati, std::size_t n);

// mkdir -p: creates `percorso` and every missing folder above it (0700). An
// existing folder is success. Returns 0 or an errno value.
int crea_cartelle_mancanti(const std::string &percorso);

// Flushes a folder's entries to the disk, so that a file just created or
// renamed into it survives a power cut. File systems that cannot flush a
// folder count as success. Returns 0 or an errno value.
int scrivi_su_disco_cartella(const std::string &cartella);

// The same through an open folder descriptor.
int scrivi_su_disco_fd_cartella(int cartella);

// Same file: same device and inode.
inline bool stesso_file(const struct stat &a, const struct stat &b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The identity the page is told of a replica file ("device:inode"): an append
// never changes it, a rename of another file over the path always does.
std::string identita_file(const struct stat &st);

// The description used when a path names something that is not a regular
// file (a FIFO, a device, a socket): opening such a thing could block the main
// thread or act on hardware.
inline constexpr const char *non_file_ordinario = "non è un file ordinario";

} // namespace morvel
