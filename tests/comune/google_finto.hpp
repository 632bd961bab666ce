#pragma once
// The fake Google (web/prove/google-finto.mjs) in a node child process,
// driven over HTTP, and a fake browser: `xdg-open` and `google-chrome` first
// on PATH, which record their arguments and follow the URL with `curl -sL`,
// so a consent completes without a person.

#include "cartella_prova.hpp"
#include "rinnovo_google/configurazione_google.hpp"
#include "rinnovo_google/http_google.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace morvel::prova {

inline constexpr const char *client_id_prova = "123-prova.apps.googleusercontent.com";
inline constexpr const char *client_secret_prova = "GOCSPX-solo-per-le-prove-0123456789";

class GoogleFinto {
public:
  GoogleFinto() {
    int ingresso[2], uscita[2];
    if (::pipe2(ingresso, O_CLOEXEC) != 0 || ::pipe2(uscita, O_CLOEXEC) != 0) {
      throw std::runtime_error("pipe");
    }
    posix_spawn_file_actions_t azioni;
    posix_spawn_file_actions_init(&azioni);
    posix_spawn_file_actions_adddup2(&azioni, ingresso[0], 0);
    posix_spawn_file_actions_adddup2(&azioni, uscita[1], 1);
    std::string script = MORVEL_GOOGLE_FINTO;
    std::vector<std::string> argomenti = {
        "node", script, "--client-id", client_id_prova, "--client-secret", client_secret_prova};
    std::vector<char *> argv;
    for (auto &a : argomenti)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "node", &azioni, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("node non si avvia");
    }
    posix_spawn_file_actions_destroy(&azioni);
    ::close(ingresso[0]);
    ::close(uscita[1]);
    stdin_ = ingresso[1];
    std::string riga;
    char c;
    while (::read(uscita[0], &c, 1) == 1 && c != '\n')
      riga.push_back(c);
    ::close(uscita[0]);
    auto j = nlohmann::json::parse(riga, nullptr, false);
    if (j.is_discarded() || !j.contains("origine")) {
      throw std::runtime_error("il Google finto non è partito: " + riga);
    }
    origine_ = j["origine"].get<std::string>();
  }
  ~GoogleFinto() { ferma(); }
  GoogleFinto(const GoogleFinto &) = delete;
  GoogleFinto &operator=(const GoogleFinto &) = delete;

  // Ends the fake: its port then refuses connections.
  void ferma() {
    if (pid_ <= 0) return;
    ::close(stdin_);
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  const std::string &origine() const { return origine_; }

  ConfigurazioneGoogle configurazione() const {
    return configurazione_google_su(origine_, client_id_prova, client_secret_prova);
  }

  // POST to an administration path ("/_finto/guasto?percorso=/token&stato=500").
  nlohmann::json comanda(const std::string &percorso_e_query) const {
    auto r = AgenteHttp(configurazione()).posta_modulo(origine_ + percorso_e_query, {});
    return nlohmann::json::parse(r.corpo, nullptr, false);
  }

  nlohmann::json stato() const { return comanda("/_finto/stato"); }

private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  std::string origine_;
};

// A folder put first on PATH with `xdg-open` and `google-chrome` that append
// their arguments, one per line and each call ended by "--", to `registro()`,
// then fetch their last argument with curl in the background. Restores PATH
// when it goes.
class BrowserFinto {
public:
  BrowserFinto() {
    for (const char *nome : {"xdg-open", "google-chrome"}) {
      std::string percorso = cartella_ / nome;
      scrivi(percorso, "#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                           registro() +
                           "'; url=\"$a\"; done\n"
                           "printf -- '--\\n' >> '" +
                           registro() +
                           "'\n"
                           "curl -sL -o /dev/null \"$url\" &\n");
      ::chmod(percorso.c_str(), 0755);
    }
    const char *path = std::getenv("PATH");
    path_ = path != nullptr ? path : "";
    ::setenv("PATH", (cartella_.radice() + ":" + path_).c_str(), 1);
  }
  ~BrowserFinto() { ::setenv("PATH", path_.c_str(), 1); }
  BrowserFinto(const BrowserFinto &) = delete;
  BrowserFinto &operator=(const BrowserFinto &) = delete;

  std::string registro() const { return cartella_ / "avvii.txt"; }
  std::string avvii() const { return leggi(registro()); }
  const CartellaProva &cartella() const { return cartella_; }

private:
  CartellaProva cartella_;
  std::string path_;
};

} // namespace morvel::prova
