#pragma once
// The browsers' registration of the bridge host: the native-messaging
// manifest "app.morvel.json", kept in the user's data folder and copied into
// the "NativeMessagingHosts" folder of each Chromium-family browser the user
// has. A browser finds the host only through such a copy.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvel {

inline constexpr std::string_view nome_host_ponte = "app.morvel";

// The companion extension's identifier (the browsers' 32-letter form).
inline constexpr std::string_view id_estensione_morvel = "ngjkpmaeohbdlicfaeboopchkpnlmdgc";

inline constexpr std::string_view testo_dati_utente_mancanti =
    "Cartella dei dati dell'utente mancante (XDG_DATA_HOME o HOME)";

// A browser: its name in answers, and its user-data folder under the user's
// configuration folder.
struct BrowserPonte {
  std::string_view nome;
  std::string_view cartella;
};

inline constexpr std::array<BrowserPonte, 4> browser_ponte{{
    {"Chrome", "google-chrome"},
    {"Chromium", "chromium"},
    {"Edge", "microsoft-edge"},
    {"Brave", "BraveSoftware/Brave-Browser"},
}};

// The user's data and configuration folders; either may be missing.
struct CartelleUtente {
  std::optional<std::filesystem::path> dati;
  std::optional<std::filesystem::path> configurazione;
};

// From XDG_DATA_HOME / XDG_CONFIG_HOME when absolute, else from HOME
// (".local/share", ".config"); null pointers stand for unset variables.
CartelleUtente cartelle_utente(const char *xdg_dati, const char *xdg_configurazione,
                               const char *home);

// The same, from this process's environment.
CartelleUtente cartelle_utente_ambiente();

// The manifest for the executable at `eseguibile`: pretty-printed with two
// spaces, members in name order. Throws nlohmann::json::exception when the
// path is not UTF-8 text.
std::string testo_manifesto(const std::string &eseguibile);

// Writes the central manifest, then a copy for each browser whose user-data
// folder exists. Answers the names of the browsers written, in table order,
// or the rejection text.
std::variant<std::vector<std::string>, std::string> collega_browser(const CartelleUtente &cartelle,
                                                                    const std::string &eseguibile);

// Removes every browser's copy; the central manifest stays.
void scollega_browser(const CartelleUtente &cartelle);

// The names of the browsers that hold a copy, in table order.
std::vector<std::string> browser_collegati(const CartelleUtente &cartelle);

} // namespace morvel
