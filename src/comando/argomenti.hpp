#pragma once
// Reading a command's named arguments from the page's payload.
//
// Every failure produces the exact text the page expects and is raised as
// ErroreArgomenti; the dispatcher turns it into a rejection, so the first
// argument that fails decides the answer and the body never runs.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace morvel {

struct ErroreArgomenti : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The payload of one call: either a JSON value (normally an object of named
// arguments) or raw bytes, which no command accepts.
struct Carico {
  bool byte = false;
  nlohmann::json valore = nlohmann::json::object();

  static Carico da_json(nlohmann::json v) { return {false, std::move(v)}; }
  static Carico da_byte() { return {true, nlohmann::json::object()}; }
};

class Argomenti {
public:
  Argomenti(std::string comando, Carico carico)
      : comando_(std::move(comando)), carico_(std::move(carico)) {}

  const std::string &comando() const { return comando_; }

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
