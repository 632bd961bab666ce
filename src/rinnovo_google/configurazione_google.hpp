#pragma once
// Where Google is, for the native side: the accounts origin the sign-in may
// open, the endpoints of consent, token, revocation and Drive "about", the
// API origins the page reaches (the host's content-security policy is built
// from them), and the OAuth client of this build. Google's values are
// compiled in; the client identifier and secret are build settings
// (MORVEL_GOOGLE_CLIENT_ID / MORVEL_GOOGLE_CLIENT_SECRET). Only a test build
// can be pointed at a fake Google, through MORVEL_PROVA_GOOGLE.

#include <string>
#include <string_view>
#include <vector>

namespace morvel {

// The one scope the sign-in asks for: only files this program creates or
// the user opens with it.
inline constexpr std::string_view ambito_drive = "https://www.googleapis.com/auth/drive.file";

// What every Google command answers in a build without the OAuth client.
inline constexpr std::string_view testo_google_non_configurato =
    "Google Drive non è configurato in questa build di morvel: mancano l'ID e il segreto del "
    "client OAuth (il README spiega come darli).";

struct ConfigurazioneGoogle {
  std::string origine_account; // scheme and host, no "/" at the end
  std::string autorizzazione;  // the consent page
  std::string token;
  std::string revoca;
  std::string about;         // with its query: the account's e-mail
  std::string origine_api;   // Drive API and uploads, reached by the page
  std::string origine_token; // the token host
  std::string client_id;
  std::string client_secret;
  // The protocols libcurl may use: https only, except for a fake on the
  // loopback in a test build.
  std::string protocolli = "https";
  // Set only in a test build pointed at a fake: its origin.
  std::string origine_prova;

  bool configurata() const { return !client_id.empty() && !client_secret.empty(); }
};

// Google's endpoints with the client compiled into this build.
ConfigurazioneGoogle configurazione_google_compilata();

// Every endpoint on one origin (`origine`, e.g. "http://127.0.0.1:41234"),
// with the given client: a fake Google for tests.
ConfigurazioneGoogle configurazione_google_su(std::string origine, std::string client_id,
                                              std::string client_secret);

// The Google origins the page may connect to, for the host's
// content-security policy: the API host (Drive, uploads) and the token host.
// A fake Google is one origin.
std::vector<std::string> origini_google_della_pagina(const ConfigurazioneGoogle &configurazione);

// The configuration of this process, decided once: the compiled one, or in a
// test build the fake that the environment names.
const ConfigurazioneGoogle &configurazione_google();

} // namespace morvel
