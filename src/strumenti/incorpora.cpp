// Build-time generator: compresses every file of the built interface with
// brotli and writes a C++ source holding the table that the host serves.
//
//   incorpora <dist folder> <output .cpp>
//
// Fails (exit code 1, a message on standard error) when the folder is missing,
// has no index.html, or holds anything but plain files and folders: the
// executable must never be built around a partial interface.

#include "ospite/tipi_mime.hpp"

#include <algorithm>
#include <brotli/encode.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Voce {
  std::string percorso;
  std::string compresso;
};

[[noreturn]] void fallisci(const std::string &testo) {
  std::cerr << "incorpora: " << testo << "\n";
  std::exit(1);
}

std::string leggi(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) fallisci("non riesco a leggere " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string comprimi(const std::string &dati, const std::string &nome) {
  size_t dimensione = BrotliEncoderMaxCompressedSize(dati.size());
  if (dimensione == 0) dimensione = dati.size() + 1024;
  std::string uscita(dimensione, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC,
                             dati.size(), reinterpret_cast<const uint8_t *>(dati.data()),
                             &dimensione, reinterpret_cast<uint8_t *>(uscita.data()))) {
    fallisci("compressione non riuscita: " + nome);
  }
  uscita.resize(dimensione);
  return uscita;
}

// A C++ string literal of any bytes. Octal escapes always take three digits,
// so a digit that follows one is never swallowed into it.
void scrivi_letterale(std::ostream &out, const std::string &b) {
  out << '"';
  size_t colonna = 0;
  for (unsigned char c : b) {
    if (colonna >= 100) {
      out << "\"\n    \"";
      colonna = 0;
    }
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out << static_cast<char>(c);
      colonna += 1;
    } else {
      char esc[5];
      std::snprintf(esc, sizeof esc, "\\%03o", c);
      out << esc;
      colonna += 4;
    }
  }
  out << '"';
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) fallisci("uso: incorpora <cartella dist> <file .cpp>");
  fs::path radice = argv[1];
  fs::path destinazione = argv[2];
  std::error_code e;
  if (!fs::is_directory(radice, e)) {
    fallisci("manca la cartella dell'interfaccia " + radice.string() +
             ": costruiscila prima con `npm run build`");
  }
  std::vector<Voce> voci;
  for (auto it = fs::recursive_directory_iterator(radice); it != fs::recursive_directory_iterator();
       ++it) {
    const auto &voce = *it;
    if (voce.is_symlink()) fallisci("collegamento simbolico non ammesso: " + voce.path().string());
    if (voce.is_directory()) continue;
    if (!voce.is_regular_file()) fallisci("non è un file: " + voce.path().string());
    std::string relativo = fs::relative(voce.path(), radice).generic_string();
    // Served names are plain printable ASCII; anything else is a build
    // mistake, and would not survive into the generated source.
    for (unsigned char c : relativo) {
      if (c < 0x20 || c >= 0x7f || c == '\\' || c == '"') {
        fallisci("nome di file non ammesso: " + relativo);
      }
    }
    voci.push_back({"/" + relativo, comprimi(leggi(voce.path()), relativo)});
  }
  std::sort(voci.begin(), voci.end(),
            [](const Voce &a, const Voce &b) { return a.percorso < b.percorso; });
  if (!std::any_of(voci.begin(), voci.end(),
                   [](const Voce &v) { return v.percorso == "/index.html"; })) {
    fallisci("manca index.html in " + radice.string() + ": costruiscila con `npm run build`");
  }

  fs::path temporaneo = destinazione;
  temporaneo += ".tmp";
  {
    std::ofstream out(temporaneo, std::ios::binary | std::ios::trunc);
    if (!out) fallisci("non riesco a scrivere " + temporaneo.string());
    out << "// Generated at build time from dist/. Do not edit.\n"
        << "#include \"ospite/file_incorporati.hpp\"\n\n"
        << "namespace morvel {\n\nnamespace {\n\n";
    for (size_t i = 0; i < voci.size(); ++i) {
      out << "// " << voci[i].percorso << "\nconstexpr char dati_" << i << "[] =\n    ";
      scrivi_letterale(out, voci[i].compresso);
      out << ";\n\n";
    }
    out << "constexpr FileIncorporato tabella[] = {\n";
    for (size_t i = 0; i < voci.size(); ++i) {
      out << "    {";
      scrivi_letterale(out, voci[i].percorso);
      out << ", \"" << morvel::tipo_mime(voci[i].percorso) << "\", {dati_" << i << ", "
          << voci[i].compresso.size() << "}},\n";
    }
    out << "};\n\n} // namespace\n\n"
        << "std::span<const FileIncorporato> file_incorporati() { return tabella; }\n\n"
        << "} // namespace morvel\n";
    if (!out.flush()) fallisci("scrittura non riuscita: " + temporaneo.string());
  }
  fs::rename(temporaneo, destinazione, e);
  if (e) fallisci("non riesco a scrivere " + destinazione.string() + ": " + e.message());
  return 0;
}
