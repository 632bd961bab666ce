#pragma once
// Reading a command's named arguments from the page's payload.
//
// Every failure produces the exact text the page expects and is raised as
// ErroreArgomenti; the dispatcher turns it into a rejection, so the first
// argument that fails decides the answer and the body never runs.

#include "risposta.hpp"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace morvel {

struct ErroreArgomenti : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The payload of one call: a JSON value (normally an object of named
// arguments), raw bytes (which no command accepts as its arguments), or the
// envelope of the channel: an object of named arguments with bytes beside
// it, which stand for the command's byte argument (`allegato`).
struct Carico {
  bool byte = false;
  nlohmann::json valore = nlohmann::json::object();
  std::optional<Byte> allegato;

  static Carico da_json(nlohmann::json v) { return {false, std::move(v), std::nullopt}; }
  static Carico da_byte() { return {true, nlohmann::json::object(), std::nullopt}; }
  static Carico da_busta(nlohmann::json v, Byte allegato) {
    return {false, std::move(v), std::move(allegato)};
  }
};

// Bytes that an argument carries: the base64url text of the JSON form, still
// to be decoded by the body (so that its rules keep their order), or the raw
// bytes of the envelope form.
using ByteOTesto = std::variant<std::string, Byte>;

class Argomenti {
public:
  Argomenti(std::string comando, Carico carico)
      : comando_(std::move(comando)), carico_(std::move(carico)) {}
  Argomenti(const Argomenti &) = default;
  Argomenti &operator=(const Argomenti &) = default;
  // The arguments may carry passwords (a stored login, the bridge's answers):
  // no copy of them outlives the call.
  ~Argomenti();

  const std::string &comando() const { return comando_; }

  // True when the call came as an envelope, with bytes beside the arguments.
  bool carico_con_allegato() const { return carico_.allegato.has_value(); }

  std::string testo(const char *chiave) const;
  bool booleano(const char *chiave) const;
  std::uint64_t u64(const char *chiave) const;
  std::uint32_t u32(const char *chiave) const;
  std::int64_t i64(const char *chiave) const;
  std::vector<std::string> lista_testi(const char *chiave) const;
  nlohmann::json qualsiasi(const char *chiave) const;

  std::optional<std::string> testo_opz(const char *chiave) const;
  std::optional<bool> booleano_opz(const char *chiave) const;
  std::optional<std::uint64_t> u64_opz(const char *chiave) const;
  std::optional<std::uint32_t> u32_opz(const char *chiave) const;

  // A byte argument: the base64url text under `chiave`, or, when the call
  // came as an envelope, its bytes (the key must then be absent).
  ByteOTesto byte_o_testo(const char *chiave) const;

  // A list of byte arguments: base64url texts under `chiave`, or, when the
  // call came as an envelope, its bytes cut one after the other by the
  // lengths listed under `chiave_lunghezze` (which must add up to all of
  // them; `chiave` must then be absent).
  std::vector<ByteOTesto> lista_byte_o_testi(const char *chiave,
                                             const char *chiave_lunghezze) const;

  // Rejects the call with the "invalid args" text for `chiave`, for a rule
  // that only the body knows (two lists of different lengths).
  [[noreturn]] void rifiuta(const char *chiave, const std::string &errore) const {
    non_valido(chiave, errore);
  }

private:
  // The value under `chiave`, or nullptr when absent (or null, when
  // `nullo_assente`). Raises the missing-key and bytes-payload texts.
  const nlohmann::json *trova(const char *chiave, bool obbligatorio) const;
  [[noreturn]] void non_valido(const char *chiave, const std::string &errore) const;

  std::string comando_;
  Carico carico_;
};

// The JSON reader's description of a value that has the wrong type, in the
// form "invalid type: string \"x\", expected a boolean".
std::string descrivi_tipo_errato(const nlohmann::json &v, const char *atteso);

} // namespace morvel
