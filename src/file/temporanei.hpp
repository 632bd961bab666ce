#pragma once
// The temporary files of this service's writes, and the removal of those that
// interrupted writes left behind.
//
// A write first fills ".{nome}.{pid}-{ns}.tmp" in the target's folder, then
// gives it the target's name. A process killed half way leaves that file
// where it is; in a folder replica kept by a cloud client it would be
// uploaded to every device, and it never goes away by itself. While a
// temporary file is in use, its writer holds an exclusive lock on it, so a
// sweep by another process (or another thread) never removes a file that is
// still being written. Any thread may call these.

#include "chiamate_file.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace morvel {

// The name of a temporary file for `nome`: ".{nome}.{pid}-{ns}.tmp", with the
// process id and the nanoseconds since 1970 from the real-time clock. The
// leading dot keeps it out of every listing of a place.
std::string nome_temporaneo(const std::string &nome);

// True for a name of the form `nome_temporaneo` gives (whatever the target's
// name, process and time).
bool nome_temporaneo_nostro(std::string_view nome);

// A temporary file being written: created exclusively, without following a
// link, 0600, and locked. Removed when destroyed, unless `tieni` was called.
class Temporaneo {
public:
  // Creates the temporary file for `nome` in the open folder `cartella`.
  // `aperto()` is false on failure, with `errore()` the errno value.
  Temporaneo(int cartella, const std::string &nome);
  ~Temporaneo();
  Temporaneo(const Temporaneo &) = delete;
  Temporaneo &operator=(const Temporaneo &) = delete;

  bool aperto() const { return d_.aperto(); }
  int errore() const { return errore_; }
  int fd() const { return d_.fd(); }
  const std::string &nome() const { return nome_; }

  // Leaves the file in place (it has taken the target's name).
  void tieni() { togli_ = false; }

private:
  int cartella_;
  std::string nome_;
  Descrittore d_;
  int errore_ = 0;
  bool togli_ = false;
};

// How old a temporary file must be before a sweep removes it.
inline constexpr std::chrono::minutes eta_temporaneo_abbandonato{10};

// Removes, in the open folder `cartella`, the temporary files of this
// service that were last changed more than `eta` ago and that no writer holds
// locked. Nothing else is touched: not a link, not a folder, not a name of
// another form. Failures are ignored: the sweep is housekeeping.
void togli_temporanei_abbandonati(int cartella,
                                  std::chrono::seconds eta = eta_temporaneo_abbandonato);

// The same, at most once every few minutes for one folder in this process,
// so that writing ten thousand blocks into a folder sweeps it once.
void togli_temporanei_abbandonati_ogni_tanto(int cartella);

} // namespace morvel
