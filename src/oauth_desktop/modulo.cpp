// Reading and writing the form texts of the sign-in.

#include "modulo.hpp"

#include "comando/testo_utf8.hpp"

namespace morvel {

namespace {

// A non-hexadecimal character gives -1, which the caller treats as an unusable escape.
int cifra_esadecimale(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decoded value, or nothing when an escape is not hexadecimal or the
// bytes are not UTF-8.
std::optional<std::string> decodifica_valore(std::string_view v) {
  std::string uscita;
  uscita.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    char c = v[i];
    if (c == '+') {
      uscita.push_back(' ');
    } else if (c == '%' && v.size() - i > 2) {
      int alta = cifra_esadecimale(v[i + 1]);
      int bassa = cifra_esadecimale(v[i + 2]);
      if (alta < 0 || bassa < 0) return std::nullopt;
      uscita.push_back(static_cast<char>(alta * 16 + bassa));
      i += 2;
    } else {
      uscita.push_back(c);
    }
  }
  // The check runs on the decoded bytes: "%FF" decodes to a byte but is rejected here.
  if (!utf8_valido(uscita)) return std::nullopt;
  return uscita;
}

// The high nibble comes first, so byte 0x2F becomes "%2F".
void percentuale(std::string &uscita, unsigned char c) {
  static constexpr char cifre[] = "0123456789ABCDEF";
  uscita.push_back('%');
  uscita.push_back(cifre[c >> 4]);
  uscita.push_back(cifre[c & 0x0F]);
}

bool alfanumerico(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void codifica_parte_modulo(std::string &uscita, std::string_view t) {
  for (unsigned char c : t) {
    if (alfanumerico(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      uscita.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      uscita.push_back('+');
    } else {
      percentuale(uscita, c);
    }
  }
}

} // namespace

std::optional<std::string> campo_modulo(std::string_view modulo, std::string_view nome) {
  std::size_t inizio = 0;
  // `<=` also lets an empty text, or the empty piece after a trailing "&", be examined; the loop
  // ends once `inizio` passes the end. For example, in "a=%zz&a=2" the field "a" gives "2".
  while (inizio <= modulo.size()) {
    std::size_t fine = modulo.find('&', inizio);
    if (fine == std::string_view::npos) fine = modulo.size();
    std::string_view pezzo = modulo.substr(inizio, fine - inizio);
    std::size_t uguale = pezzo.find('=');
    // The name is compared as sent, without decoding, and a piece with no "=" never matches.
    if (uguale != std::string_view::npos && pezzo.substr(0, uguale) == nome) {
      if (auto valore = decodifica_valore(pezzo.substr(uguale + 1))) return valore;
    }
    inizio = fine + 1;
  }
  return std::nullopt;
}

// For example, the pair ("q", "a b/é") gives "q=a+b%2F%C3%A9".
std::string codifica_modulo(const CoppieModulo &coppie) {
  std::string uscita;
  for (const auto &[nome, valore] : coppie) {
    if (!uscita.empty()) uscita.push_back('&');
    codifica_parte_modulo(uscita, nome);
    uscita.push_back('=');
    codifica_parte_modulo(uscita, valore);
  }
  return uscita;
}

// Unlike the form body, a space becomes "%20" here, and "~" stays as it is while "*" is escaped.
std::string codifica_valore_query(std::string_view valore) {
  std::string uscita;
  uscita.reserve(valore.size());
  for (unsigned char c : valore) {
    if (alfanumerico(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      uscita.push_back(static_cast<char>(c));
    } else {
      percentuale(uscita, c);
    }
  }
  return uscita;
}

} // namespace morvel
