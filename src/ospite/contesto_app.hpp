#pragma once
// The application context: identity, the one window, the host's
// content-security policy and the embedded files. Built once at start-up,
// read-only afterwards.

#include "file_incorporati.hpp"

#include <span>
#include <string>
#include <string_view>

namespace morvel {

struct IdentitaApp {
  std::string_view nome = "morvel";
  std::string_view versione = "0.1.1";
  // Also the name of the data and cache folders: web storage (settings, the
  // device registry) lives there, so it never changes.
  std::string_view identificatore = "app.morvel.desktop";
  std::string_view descrizione = "morvel — gestore dei login con cassaforti cifrate sorelle";
};

struct ConfigFinestra {
  std::string_view etichetta = "main";
  std::string_view pagina = "index.html";
  std::string_view titolo = "morvel";
  int larghezza = 1200;
  int altezza = 800;
  int larghezza_minima = 360;
  int altezza_minima = 560;
  bool centrata = true;
};

// The only origin of the interface. Settings and the device registry live in
// this origin's storage: changing it would lose them.
inline constexpr std::string_view origine_app = "morvel://localhost";
// The origin of the command channel.
inline constexpr std::string_view origine_canale = "ipc://localhost";

struct ContestoApp {
  IdentitaApp identita;
  ConfigFinestra finestra;
  // Sent with every page the host serves. The page carries a policy of its
  // own; a resource loads only when both allow it.
  std::string politica_sicurezza;
  // What the page learns of the host's outside services before its scripts
  // run (`window.__MORVEL_SERVIZI__`), as JSON: whether Google Drive is
  // configured in this build, and in a test build the fake Google's origin.
  std::string servizi;
  std::span<const FileIncorporato> file;
};

// The host's content-security policy: the page reaches only its own files,
// the command channel, the Drive interface and the breach range. Google's
// sign-in host stays out of reach (desktop sign-in is native); WebAssembly
// may compile, inline scripts may not. The Google origins come from the
// Google configuration, so a test build reaches its fake.
std::string politica_sicurezza_ospite();

// The JSON of `ContestoApp::servizi`.
std::string servizi_della_pagina();

// Fails (std::runtime_error) when the table has no "/index.html" or an entry
// whose path does not begin with "/", or is not sorted: the window would have
// nothing to show.
ContestoApp costruisci_contesto_app(std::span<const FileIncorporato> file);

} // namespace morvel
