#pragma once
// Reading replica files and listing place folders for the Bunch engine.
//
// Any thread may call these; nothing here writes or locks for longer than
// one read. Every failure is raised as ErroreFile with the text the page
// expects; the missing-file case is the text `non_trovato`.

#include <cstdint>
#include <string>
#include <vector>

namespace morvel {

// The largest file a read answers: far beyond any real Bunch, and still
// something the page can hold.
inline constexpr std::uint64_t lettura_massima = std::uint64_t{1} << 30;

// The description of a file beyond `lettura_massima` in the "Lettura" text.
inline constexpr const char *troppo_grande = "file troppo grande (oltre 1 GiB)";

// The whole file at the absolute path `percorso`. Refused with the "Lettura"
// failure while another program holds the file's write lock, so a half
// written file is never answered, and when it is larger than
// `lettura_massima`.
std::vector<std::uint8_t> file_leggi(const std::string &percorso);

// The part of a replica file from one position on, with what a reader that
// keeps its earlier reads needs to trust them: the file's length at the read
// and its identity (device and inode), which an append never changes and a
// rename over the path always does.
struct LetturaDa {
  std::uint64_t lunghezza = 0;
  std::string identita;
  std::vector<std::uint8_t> dati;
};

// The bytes of the file at `percorso` from `posizione` to its end (none when
// the file is not longer), refused as `file_leggi` refuses; the missing-file
// case is the text `non_trovato`.
LetturaDa file_leggi_da(const std::string &percorso, std::uint64_t posizione);

// The answer of the command: a 4-byte big-endian length, the JSON text
// {"lunghezza","identita"}, then the bytes, as the page's envelope is built.
std::vector<std::uint8_t> busta_lettura_da(const LetturaDa &l);

// The whole file of a folder place; "Cartella non trovata: {cartella}" when
// neither the place folder nor its parent exists. A link inside the place
// (the file, or its sub-folder) is refused, never followed.
std::vector<std::uint8_t> luogo_leggi(const std::string &cartella, const std::string &percorso);

// Names of the files in the sub-folder `sotto` of a place, in the order the
// system lists them: no folders, no links, no hidden names, no names that are
// not text. A sub-folder that is a link is refused.
std::vector<std::string> luogo_elenca(const std::string &cartella, const std::string &sotto);

// What a search hands the page: the names or paths it can use, and apart
// the entries left out because their names are not UTF-8 text, each once,
// as text with replacement characters (to tell the user which to rename: as
// a name it would open nothing). Both sorted by their bytes.
struct Trovati {
  std::vector<std::string> trovati;
  std::vector<std::string> saltati;
};

// Sorted names of the Bunch files (".morvel") directly in `cartella`; one
// whose name is not UTF-8 text is left out and named in `saltati`.
Trovati file_morvel_in(const std::string &cartella);

// Sorted names of the sub-folders that hold a "morvel.json" file.
std::vector<std::string> luogo_sottocartelle_morvel(const std::string &cartella);

// Sorts names by their UTF-8 bytes (upper-case ASCII before lower-case).
void ordina_per_byte(std::vector<std::string> &nomi);

// True when `nome` ends ".morvel", byte for byte.
bool nome_di_bunch(const std::string &nome);

} // namespace morvel
