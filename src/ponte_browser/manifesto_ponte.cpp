// Writing, removing and finding the browsers' manifests of the bridge host.

#include "manifesto_ponte.hpp"

#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>

#include <nlohmann/json.hpp>

namespace morvel {

namespace fs = std::filesystem;

namespace {

// The same file name is used for the application's own copy and for each browser's copy.
constexpr std::string_view nome_file_manifesto = "app.morvel.json";

// The XDG value is used only when it is an absolute path. Otherwise HOME plus `sotto` is used. For
// example, with XDG_DATA_HOME unset and HOME=/home/u the result is /home/u/.local/share; a
// relative XDG value such as "x" is ignored.
std::optional<fs::path> cartella_da(const char *xdg, const char *home, const char *sotto) {
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg);
  if (home != nullptr && home[0] == '/') return fs::path(home) / sotto;
  return std::nullopt;
}

// Writes `testo` beside `destinazione` and renames it over it, so a browser
// never reads half a manifest. Answers the system's error text, or nothing.
std::optional<std::string> scrivi_sostituendo(const fs::path &destinazione,
                                              const std::string &testo) {
  std::random_device caso;
  fs::path temporaneo = destinazione;
  // A random suffix keeps two concurrent writers from sharing one temporary file.
  temporaneo += ".tmp-" + std::to_string(caso());
  {
    std::ofstream file(temporaneo, std::ios::binary | std::ios::trunc);
    file.write(testo.data(), static_cast<std::streamsize>(testo.size()));
    file.close();
    // The stream is checked after close, so a failed final flush also counts as a failure. The
    // stream gives no errno, so the text for EIO stands in for the cause.
    if (!file) {
      std::error_code ignorato;
      fs::remove(temporaneo, ignorato);
      return std::generic_category().message(EIO);
    }
  }
  std::error_code errore;
  // The temporary file sits beside the destination, so the rename stays within one folder and
  // replaces the old manifest in a single step.
  fs::rename(temporaneo, destinazione, errore);
  if (errore) {
    std::error_code ignorato;
    fs::remove(temporaneo, ignorato);
    return errore.message();
  }
  return std::nullopt;
}

fs::path copia_di(const fs::path &configurazione, const BrowserPonte &browser) {
  return configurazione / browser.cartella / "NativeMessagingHosts" / nome_file_manifesto;
}

} // namespace

CartelleUtente cartelle_utente(const char *xdg_dati, const char *xdg_configurazione,
                               const char *home) {
  return {cartella_da(xdg_dati, home, ".local/share"),
          cartella_da(xdg_configurazione, home, ".config")};
}

CartelleUtente cartelle_utente_ambiente() {
  return cartelle_utente(std::getenv("XDG_DATA_HOME"), std::getenv("XDG_CONFIG_HOME"),
                         std::getenv("HOME"));
}

std::string testo_manifesto(const std::string &eseguibile) {
  // Only the one extension id may start the host, and `path` names the executable the browser will
  // run.
  nlohmann::json manifesto = {
      {"allowed_origins", {"chrome-extension://" + std::string(id_estensione_morvel) + "/"}},
      {"description", "morvel — gestore dei login"},
      {"name", std::string(nome_host_ponte)},
      {"path", eseguibile},
      {"type", "stdio"},
  };
  // Members of a json object are kept in name order, which is the order the
  // manifest is written in.
  return manifesto.dump(2);
}

// The application's own copy in the data folder is required: any failure there is returned as the
// error text. Browser copies are best effort, so a browser whose copy fails is simply left out of
// the list. With no configuration folder the result is success with an empty list.
std::variant<std::vector<std::string>, std::string> collega_browser(const CartelleUtente &cartelle,
                                                                    const std::string &eseguibile) {
  using Esito = std::variant<std::vector<std::string>, std::string>;
  std::string testo;
  try {
    testo = testo_manifesto(eseguibile);
  } catch (const nlohmann::json::exception &e) {
    return Esito(std::in_place_index<1>, e.what());
  }
  if (!cartelle.dati) return Esito(std::in_place_index<1>, std::string(testo_dati_utente_mancanti));
  fs::path cartella = *cartelle.dati / "morvel";
  std::error_code errore;
  fs::create_directories(cartella, errore);
  if (errore) return Esito(std::in_place_index<1>, errore.message());
  if (auto fallito = scrivi_sostituendo(cartella / nome_file_manifesto, testo))
    return Esito(std::in_place_index<1>, *fallito);
  std::vector<std::string> scritti;
  if (!cartelle.configurazione) return scritti;
  for (const auto &browser : browser_ponte) {
    // Only a browser the user has: its user-data folder exists.
    fs::path dati_browser = *cartelle.configurazione / browser.cartella;
    // The error-code overload makes an error count as "not a directory", so that browser is
    // skipped.
    if (!fs::is_directory(dati_browser, errore)) continue;
    fs::path copia = copia_di(*cartelle.configurazione, browser);
    // An existing NativeMessagingHosts folder is not an error, because create_directory clears
    // `errore` on success. Only a real failure skips the browser.
    fs::create_directory(copia.parent_path(), errore);
    if (errore) continue;
    // scrivi_sostituendo returns nothing on success, so the negation here means the copy was
    // written.
    if (!scrivi_sostituendo(copia, testo)) scritti.emplace_back(browser.nome);
  }
  return scritti;
}

// Only the browsers' copies are removed, and a missing file is ignored. The application's own
// manifest in the data folder stays.
void scollega_browser(const CartelleUtente &cartelle) {
  if (!cartelle.configurazione) return;
  for (const auto &browser : browser_ponte) {
    std::error_code ignorato;
    fs::remove(copia_di(*cartelle.configurazione, browser), ignorato);
  }
}

std::vector<std::string> browser_collegati(const CartelleUtente &cartelle) {
  std::vector<std::string> nomi;
  if (!cartelle.configurazione) return nomi;
  for (const auto &browser : browser_ponte) {
    std::error_code errore;
    // A browser counts as linked whenever its copy exists as a regular file. The file's content is
    // not checked.
    if (fs::is_regular_file(copia_di(*cartelle.configurazione, browser), errore))
      nomi.emplace_back(browser.nome);
  }
  return nomi;
}

} // namespace morvel
