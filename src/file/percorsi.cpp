// The path rules of the file and place commands and the failure texts they
// share; every path from the page passes here before any system call.

#include "percorsi.hpp"

#include "chiamate_file.hpp"
#include "comando/testo_utf8.hpp"

#include <cstring>

namespace morvel {

void cartella_assoluta(const std::string &percorso) {
  // Only the first character is checked, so "/x/../y" passes unchanged.
  if (percorso.empty() || percorso.front() != '/') {
    throw ErroreFile("La cartella deve essere un percorso assoluto.");
  }
}

bool componente_valido(std::string_view nome) {
  if (nome.empty() || nome == "." || nome == "..") return false;
  for (char c : nome) {
    // Only ASCII letters, digits and "-._" pass; any byte of a non-ASCII character fails every
    // range, whether `char` is signed or not.
    bool ammesso = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '.' || c == '_';
    if (!ammesso) return false;
  }
  return true;
}

std::string percorso_nel_luogo(const std::string &cartella, const std::string &percorso) {
  std::string_view resto = percorso;
  std::string_view primo = resto;
  std::string_view secondo;
  bool due = false;
  // The split is at the first "/": "seg/a.morvel" gives "seg" and "a.morvel", while "seg/" leaves
  // an empty second name, which is refused.
  if (auto barra = resto.find('/'); barra != std::string_view::npos) {
    primo = resto.substr(0, barra);
    secondo = resto.substr(barra + 1);
    due = true;
  }
  // A second "/" lands inside `secondo`, which then fails the component rule.
  if (!componente_valido(primo) || (due && !componente_valido(secondo))) {
    throw ErroreFile("Percorso non valido: " + percorso);
  }
  cartella_assoluta(cartella);
  std::string pieno = unisci(cartella, primo);
  if (due) pieno = unisci(pieno, secondo);
  return pieno;
}

std::string unisci(std::string_view cartella, std::string_view nome) {
  std::string pieno(cartella);
  // An empty folder gives just `nome`, with no leading "/".
  if (!pieno.empty() && pieno.back() != '/') pieno.push_back('/');
  pieno.append(nome);
  return pieno;
}

std::optional<std::string> cartella_madre(std::string_view percorso) {
  // Trailing separators are dropped, but a lone "/" is kept so that the root is still recognised.
  while (percorso.size() > 1 && percorso.back() == '/')
    percorso.remove_suffix(1);
  if (percorso.empty() || percorso == "/") return std::nullopt;
  auto barra = percorso.rfind('/');
  if (barra == std::string_view::npos) return std::string();
  std::string_view madre = percorso.substr(0, barra);
  while (madre.size() > 1 && madre.back() == '/')
    madre.remove_suffix(1);
  // "/a" leaves an empty folder before its slash, which stands for the root.
  if (madre.empty()) return std::string("/");
  return std::string(madre);
}

bool luogo_presente(const std::string &cartella) {
  if (esiste(cartella)) return true;
  auto madre = cartella_madre(cartella);
  // The "" that a relative single name gives as its folder counts as absent.
  return madre && !madre->empty() && esiste(*madre);
}

std::string descrivi_errore(int codice) {
  char spazio[256];
  // The GNU form: the answer may point into `spazio` or at a static text.
  const char *testo = strerror_r(codice, spazio, sizeof spazio);
  return utf8_con_sostituzioni(testo);
}

std::string errore_operazione(std::string_view operazione, std::string_view percorso,
                              std::string_view errore) {
  std::string t(operazione);
  t += " non riuscita (";
  // The path is quoted with replacement characters so that the failure text stays valid UTF-8; the
  // operation and the error text are appended as given.
  t += utf8_con_sostituzioni(percorso);
  t += "): ";
  t += errore;
  return t;
}

std::string errore_operazione(std::string_view operazione, std::string_view percorso, int codice) {
  return errore_operazione(operazione, percorso, descrivi_errore(codice));
}

} // namespace morvel
