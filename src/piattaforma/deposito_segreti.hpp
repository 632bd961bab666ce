#pragma once
// The system's secret store as the rest of the host sees it: a table of
// secrets, each addressed by a service name and a user, written and read as
// bytes of a known length (a secret may hold zero bytes). The Linux build
// keeps them in the Secret Service through libsecret; a system where no store
// can be reached gets `DepositoNonDisponibile`, whose every call fails with
// the reason, so callers answer the same errors either way.
//
// Every call may block (a D-Bus round trip, an unlock prompt): call it from a
// blocking thread, never from the main loop. Implementations are safe to use
// from several threads at once.

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace morvel {

// Bytes of a secret that are overwritten with zeros when released. Move-only,
// so no stray copy is left behind.
class Segreto {
public:
  Segreto() = default;
  explicit Segreto(std::string byte) : byte_(std::move(byte)) {}
  Segreto(const void *dati, std::size_t n) : byte_(static_cast<const char *>(dati), n) {}
  Segreto(Segreto &&altro) noexcept : byte_(std::move(altro.byte_)) { altro.azzera(); }
  Segreto &operator=(Segreto &&altro) noexcept {
    if (this != &altro) {
      azzera();
      byte_ = std::move(altro.byte_);
      altro.azzera();
    }
    return *this;
  }
  Segreto(const Segreto &) = delete;
  Segreto &operator=(const Segreto &) = delete;
  ~Segreto() { azzera(); }

  const std::string &testo() const { return byte_; }
  std::span<const std::uint8_t> byte() const {
    return {reinterpret_cast<const std::uint8_t *>(byte_.data()), byte_.size()};
  }
  bool vuoto() const { return byte_.empty(); }

  // Overwrites the whole buffer (a shorter value may have left a longer one
  // behind), then empties it.
  void azzera() {
    byte_.resize(byte_.capacity());
    if (!byte_.empty()) explicit_bzero(byte_.data(), byte_.size());
    byte_.clear();
  }

private:
  std::string byte_;
};

// The outcome of a read: the secret, no entry, or a failure of the store
// with its own text.
struct LetturaSegreto {
  enum class Stato { trovato, assente, errore };
  Stato stato = Stato::assente;
  Segreto segreto;
  std::string errore;
};

// The outcome of a write or a deletion. `assente` only for a deletion of an
// entry that was not there.
struct EsitoSegreto {
  enum class Stato { fatto, assente, errore };
  Stato stato = Stato::fatto;
  std::string errore;
};

class DepositoSegreti {
public:
  virtual ~DepositoSegreti() = default;

  // Writes `segreto` under (servizio, utente), replacing an entry that is
  // already there. `etichetta` is what the system's own key manager shows.
  virtual EsitoSegreto scrivi(std::string_view servizio, std::string_view utente,
                              std::string_view etichetta,
                              std::span<const std::uint8_t> segreto) = 0;

  virtual LetturaSegreto leggi(std::string_view servizio, std::string_view utente) = 0;

  virtual EsitoSegreto cancella(std::string_view servizio, std::string_view utente) = 0;
};

// A store that cannot be reached: every call fails with `motivo`.
class DepositoNonDisponibile final : public DepositoSegreti {
public:
  explicit DepositoNonDisponibile(std::string motivo) : motivo_(std::move(motivo)) {}

  EsitoSegreto scrivi(std::string_view, std::string_view, std::string_view,
                      std::span<const std::uint8_t>) override {
    return {EsitoSegreto::Stato::errore, motivo_};
  }
  LetturaSegreto leggi(std::string_view, std::string_view) override {
    LetturaSegreto l;
    l.stato = LetturaSegreto::Stato::errore;
    l.errore = motivo_;
    return l;
  }
  EsitoSegreto cancella(std::string_view, std::string_view) override {
    return {EsitoSegreto::Stato::errore, motivo_};
  }

private:
  std::string motivo_;
};

// The store of this system, chosen by the build. When the system's store
// cannot be reached the answer is a `DepositoNonDisponibile` with the reason.
// Blocking; the caller owns the result.
std::unique_ptr<DepositoSegreti> apri_deposito_segreti();

} // namespace morvel
