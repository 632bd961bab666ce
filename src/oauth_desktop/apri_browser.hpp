#pragma once
// Showing a URL to the user in the right browser: when the Google account to
// use is known, the Chrome, Edge or Brave profile where that account is
// signed in; otherwise, or when none has it, the default browser through
// xdg-open. The browsers' files are read under ${XDG_CONFIG_HOME:-~/.config}.
//
// Nothing is ever run through a shell: every program is started from an
// argument array, with its standard streams on /dev/null, and not waited for.

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace morvel {

// The browser could not be opened at all; `what()` is the Italian sentence.
struct ErroreBrowser : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct BrowserNoto {
  std::string nome;
  std::string cartella_utente;         // under the configuration folder
  std::vector<std::string> eseguibili; // looked up on PATH, in this order
};

// Chrome, Edge and Brave, in the order they are tried.
const std::vector<BrowserNoto> &browser_noti();

// Whether a profile entry of "Local State" (`profile.info_cache.<name>`)
// belongs to `email` (already trimmed and lower-cased): its `user_name`,
// trimmed and lower-cased, equals it.
bool profilo_ha_account(const nlohmann::json &voce, std::string_view email);

// A profile folder name that may be passed on: not empty, only ASCII
// letters, digits, spaces, "_" and "-".
bool profilo_usabile(std::string_view nome);

// The profile of `email` in a browser whose "Local State" is `stato`: first
// the usable names whose `info_cache` entry matches, sorted by bytes; else
// the usable names, sorted by bytes, whose "Preferences" (read through
// `preferenze`, which answers nothing when it cannot) lists the account in
// `account_info`. Nothing when neither finds one.
std::optional<std::string> profilo_con_account(
    const nlohmann::json &stato, std::string_view email,
    const std::function<std::optional<nlohmann::json>(const std::string &)> &preferenze);

// An account trimmed of white space and lower-cased (ASCII letters): the one
// form of an account everywhere (profile search, the stored permission's
// key, the account a renewal answers).
std::string email_normalizzata(std::string_view account);

// The configuration folder: $XDG_CONFIG_HOME when set and absolute, else
// $HOME/.config.
std::optional<std::filesystem::path> cartella_configurazione();

// The first executable file called `nome` on $PATH.
std::optional<std::filesystem::path> cerca_nel_path(std::string_view nome);

// Starts `programma` with `argomenti` (argv[1..]) and does not wait for it;
// the child is reaped in the background. Fails with the system's text.
void avvia_staccato(const std::filesystem::path &programma,
                    const std::vector<std::string> &argomenti);

// Opens `url`, in the profile of `account` when one is found. Fails only
// with "Impossibile aprire il browser: {}" when xdg-open cannot be started.
void apri_nel_browser(const std::string &url, const std::optional<std::string> &account);

} // namespace morvel
