// Reading the kernel's mount table for the one mount that holds a path.

#include "montaggi.hpp"

#include "percorsi.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace morvel {

namespace {

// The kernel writes space, tab, line feed and backslash in mount points as
// a backslash and three octal digits.
std::string senza_escape(std::string_view s) {
  auto ottale = [](char c) { return c >= '0' && c <= '7'; };
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash is replaced only when three octal digits follow it, so "\040" becomes 4*8 = 32,
    // a space; a backslash without them is copied as it stands.
    if (s[i] == '\\' && i + 3 < s.size() && ottale(s[i + 1]) && ottale(s[i + 2]) &&
        ottale(s[i + 3])) {
      r.push_back(
          static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      // Skips the three digits; the loop's own increment then moves past the last of them.
      i += 3;
      continue;
    }
    r.push_back(s[i]);
  }
  return r;
}

// Splits a line on spaces only, so a run of spaces gives no empty field, and a tab, which the
// kernel escapes in mount points, stays inside its field.
std::vector<std::string_view> campi(std::string_view riga) {
  std::vector<std::string_view> r;
  size_t i = 0;
  while (i < riga.size()) {
    while (i < riga.size() && riga[i] == ' ')
      ++i;
    size_t j = i;
    while (j < riga.size() && riga[j] != ' ')
      ++j;
    if (j > i) r.push_back(riga.substr(i, j - i));
    i = j;
  }
  return r;
}

// Whether the folder `punto` holds `percorso` (or is it).
bool contiene(std::string_view punto, std::string_view percorso) {
  // The root holds every absolute path.
  if (punto == "/") return !percorso.empty() && percorso[0] == '/';
  if (percorso.substr(0, punto.size()) != punto) return false;
  // The match must end at a folder boundary: "/mnt/a" holds "/mnt/a" and "/mnt/a/b" but not
  // "/mnt/ab".
  return percorso.size() == punto.size() || percorso[punto.size()] == '/';
}

} // namespace

Montaggio montaggio_in(std::string_view mountinfo, std::string_view risolto) {
  Montaggio scelto;
  size_t inizio = 0;
  while (inizio < mountinfo.size()) {
    size_t fine = mountinfo.find('\n', inizio);
    if (fine == std::string_view::npos) fine = mountinfo.size();
    auto c = campi(mountinfo.substr(inizio, fine - inizio));
    inizio = fine + 1;
    // id, parent, major:minor, root, mount point, options, optional fields…,
    // "-", type, source, super options.
    size_t trattino = 6;
    while (trattino < c.size() && c[trattino] != "-")
      ++trattino;
    if (c.size() < 5 || trattino + 1 >= c.size()) continue;
    std::string punto = senza_escape(c[4]);
    if (!contiene(punto, risolto)) continue;
    // The first fitting line is taken while nothing is chosen; ">=" lets a later line of equal
    // length replace it.
    if (scelto.tipo.empty() || punto.size() >= scelto.punto.size()) {
      scelto = {std::string(c[trattino + 1]), punto};
    }
  }
  return scelto;
}

std::string percorso_risolto(const std::string &percorso) {
  if (percorso.empty() || percorso[0] != '/') {
    throw ErroreFile("Percorso non utilizzabile: " + cita(percorso) +
                     " non è un percorso assoluto.");
  }
  std::string qui = percorso;
  std::string resto;
  for (;;) {
    char risolto[PATH_MAX];
    // When realpath fails, the last name moves into `resto` and the parent is tried. For
    // "/a/l/x/y" with only "/a/l" existing, resolving to "/b", the loop gives "/b/x/y".
    if (::realpath(qui.c_str(), risolto) != nullptr) {
      std::string r = risolto;
      if (!resto.empty()) r = unisci(r, resto);
      return r;
    }
    auto madre = cartella_madre(qui);
    // Climbing past the root without resolving anything gives back the path as it was given.
    if (!madre || madre->empty()) return percorso;
    // Only "/" ends with a separator here, so no separator is skipped after it.
    auto nome = qui.substr(madre->size() + (madre->back() == '/' ? 0 : 1));
    while (!nome.empty() && nome.back() == '/')
      nome.pop_back();
    resto = resto.empty() ? nome : unisci(nome, resto);
    qui = *madre;
  }
}

MontaggioDi montaggio_di(const std::string &percorso) {
  std::string risolto = percorso_risolto(percorso);
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream testo;
  if (in.is_open()) testo << in.rdbuf();
  // A file that cannot be opened, or a read that breaks the stream, raises; an empty table just
  // finds no mount.
  if (!in.is_open() || in.bad()) {
    throw ErroreFile(errore_operazione("Lettura dei montaggi", "/proc/self/mountinfo", errno));
  }
  Montaggio m = montaggio_in(testo.str(), risolto);
  // An empty `tipo` is passed on as it is when no mount line fits.
  return {m.tipo, per_la_pagina(risolto)};
}

} // namespace morvel
