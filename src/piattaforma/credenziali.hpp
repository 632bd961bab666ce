#pragma once
// The program's credential entries: one secret text per service and user,
// kept in the system's secret store (deposito_segreti.hpp). One format for
// every service that keeps something there (Google permissions, kept Bunch
// passwords):
//
//   name       the user, a full stop and the service ("a@b.it.morvel.google-drive")
//   user       the user exactly as given
//   secret     the text as UTF-16 little-endian code units, no terminator,
//              at most 2560 bytes
//
// The same bytes as the Windows credential store keeps, so an entry means the
// same on every system. Every temporary copy of a secret is wiped.

#include "deposito_segreti.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace morvel {

// A failure of the credential layer, with its own text (or the store's).
struct ErroreCredenziale : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t massimo_utente_credenziale = 513;
inline constexpr std::size_t massimo_nome_credenziale = 32767;
inline constexpr std::size_t massimo_segreto_credenziale = 2560;

struct VoceCredenziale {
  std::string servizio;
  std::string utente;

  // The entry's name: the user, ".", the service.
  std::string nome() const { return utente + "." + servizio; }
};

// The entry of `utente` for `servizio`. Fails with ErroreCredenziale when the
// user is longer than 513 bytes, the name is empty or longer than 32767
// bytes, or either is not valid UTF-8 (the store keeps them as text).
VoceCredenziale voce_credenziale(std::string servizio, std::string utente);

// Writes `testo` (UTF-8) as the entry's secret, replacing an earlier one.
// Fails with ErroreCredenziale: invalid UTF-8, more than 2560 bytes once
// encoded, or the store's own failure.
void scrivi_credenziale(DepositoSegreti &deposito, const VoceCredenziale &voce,
                        std::string_view testo);

// The entry's secret as UTF-8, or nothing when there is no entry. A stored
// value of odd length or that is not valid UTF-16 is a failed read
// (ErroreCredenziale), like a failure of the store.
std::optional<Segreto> leggi_credenziale(DepositoSegreti &deposito, const VoceCredenziale &voce);

// Deletes the entry: true when it was there, false when it was not. Fails
// with ErroreCredenziale on the store's failure.
bool cancella_credenziale(DepositoSegreti &deposito, const VoceCredenziale &voce);

// The two encodings of a secret text. Both fail with ErroreCredenziale on
// input that is not valid in its encoding.
Segreto utf8_in_utf16le(std::string_view testo);
Segreto utf16le_in_utf8(std::span<const std::uint8_t> byte);

} // namespace morvel
