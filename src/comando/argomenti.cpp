// The argument readers and their failure texts, worded the way the page's
// command framework words them, so a rejection reads the same on every host.

#include "argomenti.hpp"

#include "segreti_in_memoria.hpp"
#include "testo_utf8.hpp"

#include <cstring>
#include <limits>

namespace morvel {

// The parsed payload goes through `azzera_json` and the attached bytes are overwritten with
// `explicit_bzero`, which the compiler may not drop as a dead store; the emptiness check keeps
// `data()` of an empty buffer out of the call.
Argomenti::~Argomenti() {
  azzera_json(carico_.valore);
  if (carico_.allegato && !carico_.allegato->empty())
    explicit_bzero(carico_.allegato->data(), carico_.allegato->size());
}

namespace {

// Scalars show their value, containers only their kind, so a large map or list never floods the
// text: 5 reads "integer `5`", true reads "boolean `true`".
std::string descrivi_valore(const nlohmann::json &v) {
  switch (v.type()) {
  case nlohmann::json::value_t::null:
    return "null";
  case nlohmann::json::value_t::boolean:
    return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
  case nlohmann::json::value_t::number_integer:
  case nlohmann::json::value_t::number_unsigned:
    return "integer `" + v.dump() + "`";
  case nlohmann::json::value_t::number_float:
    return "floating point `" + v.dump() + "`";
  case nlohmann::json::value_t::string:
    // Quoted short: the value may be a path of any length.
    return "string " + nlohmann::json(cita(v.get_ref<const std::string &>()))
                           .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  case nlohmann::json::value_t::array:
    return "sequence";
  case nlohmann::json::value_t::object:
    return "map";
  default:
    return "value";
  }
}

} // namespace

// E.g. a boolean where text was wanted reads "invalid type: boolean `true`, expected a string".
std::string descrivi_tipo_errato(const nlohmann::json &v, const char *atteso) {
  return "invalid type: " + descrivi_valore(v) + ", expected " + atteso;
}

// Every reader looks up keys here. A bytes payload refuses any key, and a payload that is not an
// object has no keys. An optional key set to null counts as absent; a required key set to null is
// returned and then fails its type check.
const nlohmann::json *Argomenti::trova(const char *chiave, bool obbligatorio) const {
  if (carico_.byte) {
    throw ErroreArgomenti("command " + comando_ + " expected a value for key " + chiave +
                          " but the IPC call used a bytes payload");
  }
  const nlohmann::json *trovato = nullptr;
  if (carico_.valore.is_object()) {
    auto it = carico_.valore.find(chiave);
    if (it != carico_.valore.end()) trovato = &*it;
  }
  if (trovato == nullptr && obbligatorio) {
    throw ErroreArgomenti("command " + comando_ + " missing required key " + chiave);
  }
  if (trovato != nullptr && !obbligatorio && trovato->is_null()) return nullptr;
  return trovato;
}

// Always throws, which is what lets each reader use the value right after a failed check.
void Argomenti::non_valido(const char *chiave, const std::string &errore) const {
  throw ErroreArgomenti(std::string("invalid args `") + chiave + "` for command `" + comando_ +
                        "`: " + errore);
}

namespace {

// Reads an integer that must fit [minimo, massimo]; `nome` is the type as the
// reader names it ("u64", "u32", "i64").
template <typename T>
bool leggi_intero(const nlohmann::json &v, T &fuori, std::string &errore, const char *nome) {
  // Unsigned JSON numbers are checked against the target's maximum before narrowing: 5,000,000,000
  // is refused for u32, and for i64 anything above 9,223,372,036,854,775,807 is caught here.
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      errore = "invalid value: integer `" + v.dump() + "`, expected " + nome;
      return false;
    }
    fuori = static_cast<T>(n);
    return true;
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    // Every value that reaches this branch fits an int64, so the signed target needs no check.
    if constexpr (std::numeric_limits<T>::is_signed) {
      fuori = static_cast<T>(n);
      return true;
    } else {
      // A negative number for an unsigned target, e.g. -1 for u64, gives "invalid value: integer
      // `-1`, expected u64".
      if (n < 0) {
        errore = "invalid value: integer `" + v.dump() + "`, expected " + nome;
        return false;
      }
      if (static_cast<std::uint64_t>(n) >
          static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
        errore = "invalid value: integer `" + v.dump() + "`, expected " + nome;
        return false;
      }
      fuori = static_cast<T>(n);
      return true;
    }
  }
  // Floats land here too, so 1.0 is refused as an integer.
  errore = descrivi_tipo_errato(v, nome);
  return false;
}

} // namespace

std::string Argomenti::testo(const char *chiave) const {
  const auto *v = trova(chiave, true);
  if (!v->is_string()) non_valido(chiave, descrivi_tipo_errato(*v, "a string"));
  return v->get<std::string>();
}

bool Argomenti::booleano(const char *chiave) const {
  const auto *v = trova(chiave, true);
  if (!v->is_boolean()) non_valido(chiave, descrivi_tipo_errato(*v, "a boolean"));
  return v->get<bool>();
}

std::uint64_t Argomenti::u64(const char *chiave) const {
  const auto *v = trova(chiave, true);
  std::uint64_t n = 0;
  std::string errore;
  if (!leggi_intero(*v, n, errore, "u64")) non_valido(chiave, errore);
  return n;
}

std::uint32_t Argomenti::u32(const char *chiave) const {
  const auto *v = trova(chiave, true);
  std::uint32_t n = 0;
  std::string errore;
  if (!leggi_intero(*v, n, errore, "u32")) non_valido(chiave, errore);
  return n;
}

std::int64_t Argomenti::i64(const char *chiave) const {
  const auto *v = trova(chiave, true);
  std::int64_t n = 0;
  std::string errore;
  if (!leggi_intero(*v, n, errore, "i64")) non_valido(chiave, errore);
  return n;
}

// The first element that is not a string stops the whole read; nothing partial comes back.
std::vector<std::string> Argomenti::lista_testi(const char *chiave) const {
  const auto *v = trova(chiave, true);
  if (!v->is_array()) non_valido(chiave, descrivi_tipo_errato(*v, "a sequence"));
  std::vector<std::string> fuori;
  fuori.reserve(v->size());
  for (const auto &e : *v) {
    if (!e.is_string()) non_valido(chiave, descrivi_tipo_errato(e, "a string"));
    fuori.push_back(e.get<std::string>());
  }
  return fuori;
}

// A copy of whatever sits under the key, null included; only a missing key is refused.
nlohmann::json Argomenti::qualsiasi(const char *chiave) const { return *trova(chiave, true); }

// The optional readers give nothing for an absent or null key, but a value of the wrong type is
// still refused.
std::optional<std::string> Argomenti::testo_opz(const char *chiave) const {
  const auto *v = trova(chiave, false);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) non_valido(chiave, descrivi_tipo_errato(*v, "a string"));
  return v->get<std::string>();
}

std::optional<bool> Argomenti::booleano_opz(const char *chiave) const {
  const auto *v = trova(chiave, false);
  if (v == nullptr) return std::nullopt;
  if (!v->is_boolean()) non_valido(chiave, descrivi_tipo_errato(*v, "a boolean"));
  return v->get<bool>();
}

std::optional<std::uint64_t> Argomenti::u64_opz(const char *chiave) const {
  const auto *v = trova(chiave, false);
  if (v == nullptr) return std::nullopt;
  std::uint64_t n = 0;
  std::string errore;
  if (!leggi_intero(*v, n, errore, "u64")) non_valido(chiave, errore);
  return n;
}

std::optional<std::uint32_t> Argomenti::u32_opz(const char *chiave) const {
  const auto *v = trova(chiave, false);
  if (v == nullptr) return std::nullopt;
  std::uint32_t n = 0;
  std::string errore;
  if (!leggi_intero(*v, n, errore, "u32")) non_valido(chiave, errore);
  return n;
}

// With an attachment the bytes come from it, and the same key inside the map is refused as
// ambiguous; without one, the key must hold a string.
ByteOTesto Argomenti::byte_o_testo(const char *chiave) const {
  if (!carico_.allegato) return testo(chiave);
  if (carico_.valore.is_object() && carico_.valore.contains(chiave)) {
    non_valido(chiave, "the bytes came both under the key and beside the arguments");
  }
  return *carico_.allegato;
}

std::vector<ByteOTesto> Argomenti::lista_byte_o_testi(const char *chiave,
                                                      const char *chiave_lunghezze) const {
  std::vector<ByteOTesto> fuori;
  if (!carico_.allegato) {
    for (auto &t : lista_testi(chiave))
      fuori.emplace_back(std::move(t));
    return fuori;
  }
  if (carico_.valore.is_object() && carico_.valore.contains(chiave)) {
    non_valido(chiave, "the bytes came both under the key and beside the arguments");
  }
  // The lengths cut the attachment into consecutive slices: 10 bytes with [3, 7] give bytes 0–3
  // and 3–10.
  const auto *v = trova(chiave_lunghezze, true);
  if (!v->is_array()) non_valido(chiave_lunghezze, descrivi_tipo_errato(*v, "a sequence"));
  const Byte &tutti = *carico_.allegato;
  std::size_t inizio = 0;
  fuori.reserve(v->size());
  for (const auto &e : *v) {
    std::uint64_t n = 0;
    std::string errore;
    if (!leggi_intero(e, n, errore, "u64")) non_valido(chiave_lunghezze, errore);
    // Checking `n` against the bytes left, not `inizio + n` against the size, keeps a huge length
    // from overflowing; `inizio` never passes the size, so the subtraction cannot wrap. With 10
    // bytes, [3, 8] stops at 8 > 7.
    if (n > tutti.size() - inizio) {
      non_valido(chiave_lunghezze, "the lengths add up to more than the " +
                                       std::to_string(tutti.size()) + " bytes of the call");
    }
    auto da = tutti.begin() + static_cast<std::ptrdiff_t>(inizio);
    fuori.emplace_back(Byte(da, da + static_cast<std::ptrdiff_t>(n)));
    inizio += static_cast<std::size_t>(n);
  }
  // The lengths must use every byte: 10 bytes with [3, 4] reads "the lengths add up to 7 bytes,
  // but the call carries 10".
  if (inizio != tutti.size()) {
    non_valido(chiave_lunghezze, "the lengths add up to " + std::to_string(inizio) +
                                     " bytes, but the call carries " +
                                     std::to_string(tutti.size()));
  }
  return fuori;
}

} // namespace morvel
