// Opening a URL in the browser profile of a Google account, or in the
// default browser.

#include "apri_browser.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The child is given this process's whole environment.
extern char **environ;

namespace morvel {

namespace fs = std::filesystem;

namespace {

// The file is parsed without exceptions. A file that is missing or unreadable, or text that is not
// JSON, gives nothing instead of throwing.
std::optional<nlohmann::json> leggi_json(const fs::path &percorso) {
  std::ifstream in(percorso, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream testo;
  testo << in.rdbuf();
  auto valore = nlohmann::json::parse(testo.str(), nullptr, false);
  if (valore.is_discarded()) return std::nullopt;
  return valore;
}

// Sorted by bytes: "Default" comes before "Profile 1", and "Profile 10" before "Profile 2".
std::vector<std::string> ordinati(std::vector<std::string> nomi) {
  std::sort(nomi.begin(), nomi.end());
  return nomi;
}

} // namespace

// Built once, on the first call; C++ makes that initialization thread-safe.
const std::vector<BrowserNoto> &browser_noti() {
  static const std::vector<BrowserNoto> tabella = {
      {"Chrome", "google-chrome", {"google-chrome-stable", "google-chrome"}},
      {"Edge", "microsoft-edge", {"microsoft-edge-stable", "microsoft-edge"}},
      {"Brave", "BraveSoftware/Brave-Browser", {"brave-browser-stable", "brave-browser"}},
  };
  return tabella;
}

std::string email_normalizzata(std::string_view account) {
  auto spazio = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
  };
  while (!account.empty() && spazio(account.front()))
    account.remove_prefix(1);
  while (!account.empty() && spazio(account.back()))
    account.remove_suffix(1);
  std::string r(account);
  for (auto &c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

bool profilo_ha_account(const nlohmann::json &voce, std::string_view email) {
  if (!voce.is_object()) return false;
  auto nome = voce.find("user_name");
  if (nome == voce.end() || !nome->is_string()) return false;
  return email_normalizzata(nome->get_ref<const std::string &>()) == email;
}

// This set has no "/" and no ".", so the name can neither climb out of the browser's folder when
// joined into the path of "Preferences" nor change the meaning of "--profile-directory=".
bool profilo_usabile(std::string_view nome) {
  if (nome.empty()) return false;
  return std::all_of(nome.begin(), nome.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '_' || c == '-';
  });
}

std::optional<std::string> profilo_con_account(
    const nlohmann::json &stato, std::string_view email,
    const std::function<std::optional<nlohmann::json>(const std::string &)> &preferenze) {
  if (!stato.is_object()) return std::nullopt;
  auto profilo = stato.find("profile");
  if (profilo == stato.end() || !profilo->is_object()) return std::nullopt;
  auto cache = profilo->find("info_cache");
  if (cache == profilo->end() || !cache->is_object()) return std::nullopt;

  // One pass fills both lists, and one name may appear in both.
  std::vector<std::string> corrispondenti, usabili;
  for (const auto &[nome, voce] : cache->items()) {
    if (profilo_ha_account(voce, email)) corrispondenti.push_back(nome);
    if (profilo_usabile(nome)) usabili.push_back(nome);
  }
  // A matching name that is not usable is skipped here; since the second pass only looks at usable
  // names, it is never returned.
  for (const auto &nome : ordinati(corrispondenti)) {
    if (profilo_usabile(nome)) return nome;
  }
  // "Preferences" is read only in this fallback, one usable profile at a time in sorted order; the
  // first whose `account_info` lists the email wins.
  for (const auto &nome : ordinati(usabili)) {
    auto pref = preferenze(nome);
    if (!pref || !pref->is_object()) continue;
    auto conti = pref->find("account_info");
    if (conti == pref->end() || !conti->is_array()) continue;
    for (const auto &conto : *conti) {
      if (!conto.is_object()) continue;
      auto e = conto.find("email");
      if (e != conto.end() && e->is_string() &&
          email_normalizzata(e->get_ref<const std::string &>()) == email) {
        return nome;
      }
    }
  }
  return std::nullopt;
}

std::optional<fs::path> cartella_configurazione() {
  const char *xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative value is ignored: a relative XDG_CONFIG_HOME falls back to HOME, and a relative
  // HOME gives nothing.
  if (xdg != nullptr && xdg[0] == '/') return fs::path(xdg);
  const char *casa = std::getenv("HOME");
  if (casa != nullptr && casa[0] == '/') return fs::path(casa) / ".config";
  return std::nullopt;
}

std::optional<fs::path> cerca_nel_path(std::string_view nome) {
  const char *path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view resto = path;
  // The last entry is handled when `find` returns npos: `substr(0, npos)` then takes the rest. For
  // example, "/usr/bin::bin" checks only /usr/bin.
  while (true) {
    std::size_t fine = resto.find(':');
    std::string_view cartella = resto.substr(0, fine);
    // An empty or relative entry would search the current folder.
    if (!cartella.empty() && cartella.front() == '/') {
      fs::path candidato = fs::path(cartella) / nome;
      std::error_code e;
      // `is_regular_file` follows links, so a link to an executable file counts. The error code
      // keeps a failed check from throwing.
      if (fs::is_regular_file(candidato, e) && ::access(candidato.c_str(), X_OK) == 0) {
        return candidato;
      }
    }
    if (fine == std::string_view::npos) break;
    resto.remove_prefix(fine + 1);
  }
  return std::nullopt;
}

void avvia_staccato(const fs::path &programma, const std::vector<std::string> &argomenti) {
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  // Descriptor 0 is opened read-only and 1 and 2 write-only, so the browser's output never reaches
  // our streams.
  for (int fd : {0, 1, 2}) {
    posix_spawn_file_actions_addopen(&azioni, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  posix_spawnattr_t attributi;
  posix_spawnattr_init(&attributi);
  // Its own session: a browser started here outlives nothing of ours and
  // takes no signal meant for us.
  posix_spawnattr_setflags(&attributi, POSIX_SPAWN_SETSID);

  // `posix_spawn` takes non-const `char *`, so the arguments point into copies. These copies and
  // `nome` outlive the call.
  std::string nome = programma.string();
  std::vector<char *> argv;
  argv.push_back(nome.data());
  std::vector<std::string> copie = argomenti;
  for (auto &a : copie)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // `posix_spawn` returns the error number instead of setting errno, which is why `esito` goes to
  // `strerror`.
  int esito = posix_spawn(&pid, nome.c_str(), &azioni, &attributi, argv.data(), environ);
  // Both objects are destroyed before a possible throw.
  posix_spawn_file_actions_destroy(&azioni);
  posix_spawnattr_destroy(&attributi);
  if (esito != 0) throw std::runtime_error(std::strerror(esito));
  // Reaped in the background, so no finished child is left as a zombie.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
}

void apri_nel_browser(const std::string &url, const std::optional<std::string> &account) {
  auto configurazione = cartella_configurazione();
  if (account && configurazione) {
    std::string email = email_normalizzata(*account);
    // The browsers are tried in table order. Any step that fails (no "Local State", no profile
    // with the account, no executable, a failed start) moves on to the next browser.
    for (const auto &browser : browser_noti()) {
      fs::path cartella = *configurazione / browser.cartella_utente;
      auto stato = leggi_json(cartella / "Local State");
      if (!stato) continue;
      auto profilo = profilo_con_account(*stato, email, [&](const std::string &nome) {
        return leggi_json(cartella / nome / "Preferences");
      });
      if (!profilo) continue;
      std::optional<fs::path> eseguibile;
      for (const auto &nome : browser.eseguibili) {
        // The first name found on PATH is used, so the "-stable" executable is preferred.
        if ((eseguibile = cerca_nel_path(nome))) break;
      }
      if (!eseguibile) continue;
      try {
        avvia_staccato(*eseguibile, {"--profile-directory=" + *profilo, url});
        return;
      } catch (const std::exception &) {
        // The next browser, and at last the default one.
      }
    }
  }
  // Reached with no account, with no configuration folder, or when every known browser failed.
  auto apri = cerca_nel_path("xdg-open");
  if (!apri) throw ErroreBrowser("Impossibile aprire il browser: xdg-open non trovato");
  try {
    avvia_staccato(*apri, {url});
  } catch (const std::exception &e) {
    throw ErroreBrowser(std::string("Impossibile aprire il browser: ") + e.what());
  }
}

} // namespace morvel
