#pragma once
// A fresh temporary folder per test, removed with everything in it, and small
// helpers to lay out files and to write bytes as the page sends them.

#include "file/base64url.hpp"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace morvel::prova {

class CartellaProva {
public:
  CartellaProva() {
    std::string modello = (std::filesystem::temp_directory_path() / "morvel-prova-XXXXXX").string();
    if (::mkdtemp(modello.data()) == nullptr) throw std::runtime_error("mkdtemp");
    radice_ = modello;
  }
  ~CartellaProva() {
    std::error_code ignorato;
    std::filesystem::permissions(radice_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignorato);
    std::filesystem::remove_all(radice_, ignorato);
  }
  CartellaProva(const CartellaProva &) = delete;
  CartellaProva &operator=(const CartellaProva &) = delete;

  const std::string &radice() const { return radice_; }
  std::string operator/(const std::string &relativo) const { return radice_ + "/" + relativo; }

private:
  std::string radice_;
};

inline void scrivi(const std::string &percorso, const std::string &contenuto) {
  std::filesystem::create_directories(std::filesystem::path(percorso).parent_path());
  std::ofstream f(percorso, std::ios::binary | std::ios::trunc);
  f << contenuto;
}

inline std::string leggi(const std::string &percorso) {
  std::ifstream f(percorso, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

inline std::vector<std::uint8_t> byte(const std::string &s) { return {s.begin(), s.end()}; }

// `s` as the base64url text of a `dati` argument.
inline std::string b64(const std::string &s) {
  return codifica_base64url(reinterpret_cast<const std::uint8_t *>(s.data()), s.size());
}

inline std::string testo(const std::vector<std::uint8_t> &b) { return {b.begin(), b.end()}; }

// The names directly in a folder, sorted.
inline std::vector<std::string> nomi_in(const std::string &cartella) {
  std::vector<std::string> nomi;
  for (const auto &e : std::filesystem::directory_iterator(cartella)) {
    nomi.push_back(e.path().filename().string());
  }
  std::sort(nomi.begin(), nomi.end());
  return nomi;
}

} // namespace morvel::prova
