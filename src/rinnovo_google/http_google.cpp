// The libcurl client of the Google calls.

#include "http_google.hpp"

#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace morvel {

namespace {

// A token answer is a few hundred bytes; anything past this is not Google.
constexpr std::size_t massimo_corpo = 1 << 20;

// curl_global_init must run once per process before any handle; call_once runs it once even when
// several agents are built at the same time.
void prepara_curl() {
  static std::once_flag fatto;
  std::call_once(fatto, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Growing to capacity first wipes the whole buffer, including bytes past size left by earlier
// contents; explicit_bzero is not optimized away, and clear leaves the string empty.
void azzera_testo(std::string &s) {
  s.resize(s.capacity());
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// libcurl's write callback: n = misura * quanti bytes per chunk. With the cap at 1 << 20 =
// 1,048,576, a chunk that would bring the body to 1,048,577 bytes returns 0 and the call fails.
std::size_t ricevi(char *dati, std::size_t misura, std::size_t quanti, void *destinazione) {
  auto *corpo = static_cast<std::string *>(destinazione);
  std::size_t n = misura * quanti;
  // Returning less than given makes libcurl stop with a write error.
  if (corpo->size() + n > massimo_corpo) return 0;
  corpo->append(dati, n);
  return n;
}

struct LiberaCurl {
  void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
struct LiberaLista {
  void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

} // namespace

AgenteHttp::AgenteHttp(const ConfigurazioneGoogle &configurazione, TempiHttp tempi)
    : protocolli_(configurazione.protocolli), tempi_(tempi) {
  prepara_curl();
}

// The encoded body holds secrets, so it is wiped on both the return and the exception path.
RispostaHttp AgenteHttp::posta_modulo(const std::string &url, const CoppieModulo &coppie) const {
  std::string corpo = codifica_modulo(coppie);
  try {
    auto r = esegui(url, &corpo, nullptr);
    azzera_testo(corpo);
    return r;
  } catch (...) {
    azzera_testo(corpo);
    throw;
  }
}

RispostaHttp AgenteHttp::ottieni_con_token(const std::string &url, const std::string &token) const {
  std::string intestazione = "Authorization: Bearer " + token;
  try {
    auto r = esegui(url, nullptr, &intestazione);
    azzera_testo(intestazione);
    return r;
  } catch (...) {
    azzera_testo(intestazione);
    throw;
  }
}

RispostaHttp AgenteHttp::esegui(const std::string &url, const std::string *corpo_modulo,
                                const std::string *intestazione) const {
  // A new handle for each call, freed by LiberaCurl on every exit, including a throw.
  std::unique_ptr<CURL, LiberaCurl> curl(curl_easy_init());
  if (!curl) throw ErroreHttp("impossibile creare il client HTTP");
  CURL *c = curl.get();
  char dettaglio[CURL_ERROR_SIZE] = {};
  RispostaHttp risposta;
  std::unique_ptr<curl_slist, LiberaLista> intestazioni;
  // Release before reset: on a non-empty list curl_slist_append returns the same head, and reset
  // with that pointer would free the list it keeps. On failure the old list stays owned and is
  // freed.
  auto aggiungi = [&](const char *riga) {
    curl_slist *l = curl_slist_append(intestazioni.get(), riga);
    if (l == nullptr) throw ErroreHttp("memoria esaurita");
    (void)intestazioni.release();
    intestazioni.reset(l);
  };
  if (corpo_modulo != nullptr) {
    aggiungi("Content-Type: application/x-www-form-urlencoded");
    // libcurl does not copy POSTFIELDS, so the body must stay alive until perform returns; the
    // caller's string does.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, corpo_modulo->c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo_modulo->size()));
  }
  if (intestazione != nullptr) aggiungi(intestazione->c_str());
  aggiungi("Accept: application/json");

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, protocolli_.c_str());
  // Redirects are not followed: a 3xx comes back as an answer with its status.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Blocking threads call this: no signals for time-outs.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(tempi_.connessione.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(tempi_.totale.count()));
  curl_easy_setopt(c, CURLOPT_USERAGENT, "morvel");
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, intestazioni.get());
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &ricevi);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &risposta.corpo);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, dettaglio);

  CURLcode esito = curl_easy_perform(c);
  if (esito != CURLE_OK) {
    // The error buffer's detail is preferred; when libcurl wrote none, the generic text of the
    // code is used.
    std::string testo = dettaglio[0] != '\0' ? dettaglio : curl_easy_strerror(esito);
    throw ErroreHttp(testo);
  }
  // Only a completed call gets here, so 4xx and 5xx statuses are returned as answers, not thrown.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &risposta.stato);
  return risposta;
}

} // namespace morvel
