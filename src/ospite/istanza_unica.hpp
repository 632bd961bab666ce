#pragma once
// One running application per data folder.
//
// Two processes must never share the web storage folder: the web view's
// databases are not safe to open twice. The guard is an OFD lock on a file in
// that folder, so tests with separate data folders run side by side, and the
// kernel releases it when the process ends however it ends.

#include <optional>
#include <string>
#include <variant>

namespace morvel {

class IstanzaUnica {
public:
  IstanzaUnica(IstanzaUnica &&altra) noexcept : fd_(altra.fd_) { altra.fd_ = -1; }
  IstanzaUnica &operator=(IstanzaUnica &&) = delete;
  IstanzaUnica(const IstanzaUnica &) = delete;
  ~IstanzaUnica();

  struct Occupata {}; // another process holds the folder
  struct Errore {
    std::string testo;
  };
  using Esito = std::variant<IstanzaUnica, Occupata, Errore>;

  // Creates `cartella` when missing (private to the user) and takes the lock
  // on its "istanza.lock" without waiting. The lock lasts as long as the
  // returned object; it is not inherited by child processes.
  static Esito prendi(const std::string &cartella);

private:
  explicit IstanzaUnica(int fd) : fd_(fd) {}
  int fd_;
};

// Creates `cartella` and its missing parents with mode 0700. False on failure.
bool crea_cartelle_private(const std::string &cartella);

} // namespace morvel
