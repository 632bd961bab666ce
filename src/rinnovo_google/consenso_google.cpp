// The consent URL and the wait for the browser's redirect.

#include "consenso_google.hpp"

#include "oauth_desktop/apri_browser.hpp"
#include "oauth_desktop/modulo.hpp"

namespace morvel {

namespace {

// Each wait for a connection lasts at most this long, so the deadline in attendi_codice_google is
// checked about ten times a second and is overrun by at most about one step.
constexpr auto passo_attesa = std::chrono::milliseconds(100);

} // namespace

// The normalized form is used only to test for blankness: an account that normalizes to empty
// gives nullopt, any other is returned exactly as it came, untrimmed and with its case.
std::optional<std::string> account_dato(const std::optional<std::string> &account) {
  if (!account || email_normalizzata(*account).empty()) return std::nullopt;
  return account;
}

std::string url_consenso(const ConfigurazioneGoogle &configurazione, const DatiConsenso &dati) {
  auto account = account_dato(dati.account);
  // A vector keeps the pairs in the listed order, which is their order in the URL. With no usable
  // account and scegli set, prompt is "consent select_account"; with an account, scegli is ignored
  // and login_hint is appended last.
  std::vector<std::pair<std::string_view, std::string>> coppie = {
      {"client_id", configurazione.client_id},
      {"redirect_uri", uri_ritorno()},
      {"response_type", "code"},
      {"scope", dati.ambito},
      {"code_challenge", dati.sfida},
      {"code_challenge_method", "S256"},
      {"state", dati.stato},
      {"access_type", "offline"},
      {"prompt", !account && dati.scegli ? "consent select_account" : "consent"},
  };
  if (account) coppie.emplace_back("login_hint", *account);
  std::string url = configurazione.autorizzazione + "?";
  bool primo = true;
  // "&" goes only between pairs, so the first follows "?" directly, as in
  // "...?client_id=X&redirect_uri=Y". Names are fixed ASCII and go in as they are; only values are
  // percent-encoded.
  for (const auto &[nome, valore] : coppie) {
    if (!primo) url += "&";
    primo = false;
    url += nome;
    url += "=";
    url += codifica_valore_query(valore);
  }
  return url;
}

// The title is inserted verbatim inside the h1; the script asks the browser to close the tab 400
// ms after the page loads.
std::string pagina_esito(std::string_view titolo) {
  std::string pagina = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>morvel</title>"
                       "</head>\n<body style=\"font-family:system-ui;padding:2em\"><h1>";
  pagina += titolo;
  pagina += "</h1><p>Puoi chiudere questa scheda e tornare a morvel.</p>\n"
            "<script>setTimeout(function () { window.close(); }, 400);</script>\n"
            "</body></html>\n";
  return pagina;
}

std::string attendi_codice_google(Presa ascolto, const std::string &stato,
                                  std::chrono::milliseconds durata) {
  // A steady clock, so changes to the wall clock neither shorten nor stretch the deadline.
  auto inizio = std::chrono::steady_clock::now();
  // The whole head, not one read: a browser may send it in pieces.
  AttesaLocale attesa(ascolto, FineRichiesta::testa, 8192);
  for (;;) {
    // Checked before every step, even after a request that was turned away, so a stream of stray
    // requests cannot keep the wait alive past the deadline.
    if (std::chrono::steady_clock::now() - inizio > durata) {
      throw RifiutoGoogle("Accesso a Google non completato in 5 minuti (permesso): riprova.");
    }
    std::optional<AttesaLocale::Arrivata> arrivata;
    try {
      // Empty when nothing arrived within the step; a failure of the listener becomes the
      // command's rejection.
      arrivata = attesa.prossima(passo_attesa);
    } catch (const std::exception &e) {
      throw RifiutoGoogle(e.what());
    }
    if (!arrivata) continue;
    const Presa *connessione = &arrivata->connessione;
    RichiestaLocale r = analizza_richiesta(std::move(arrivata->byte));
    // Any other path, such as a browser's own extra request, gets a 404 and the wait goes on
    // rather than failing.
    if (r.percorso != percorso_ritorno) {
      rispondi_http(*connessione, "404 Not Found", "text/plain", "");
      continue;
    }
    auto stato_ricevuto = campo_modulo(r.query, "state");
    // A missing or different state, such as a stale redirect from an earlier consent, gets a 400
    // and is ignored, so only this consent's redirect can end the wait.
    if (!stato_ricevuto || *stato_ricevuto != stato) {
      rispondi_http(*connessione, "400 Bad Request", "text/plain", "");
      continue;
    }
    auto codice = campo_modulo(r.query, "code");
    if (codice) {
      rispondi_http(*connessione, "200 OK", "text/html; charset=utf-8",
                    pagina_esito("Accesso a Google Drive concesso"));
      return *codice;
    }
    // Without a code the browser still gets a 200 page saying access was not granted, so the tab
    // shows an outcome before the refusal is thrown.
    rispondi_http(*connessione, "200 OK", "text/html; charset=utf-8",
                  pagina_esito("Accesso a Google Drive non concesso"));
    if (auto errore = campo_modulo(r.query, "error")) {
      throw RifiutoGoogle("Accesso a Google non concesso (permesso): " + *errore);
    }
    throw RifiutoGoogle("Google non ha dato un codice (permesso): riprova.");
  }
}

std::string testo_porta_occupata(const std::string &errore_sistema) {
  return "La porta " + std::to_string(porta_ritorno) +
         " è occupata da un altro programma: chiudilo e riprova (" + errore_sistema + ").";
}

RispostaToken consenso_google(const ConfigurazioneGoogle &configurazione, DepositoSegreti &deposito,
                              const DatiConsenso &dati, const std::string &verificatore,
                              std::chrono::milliseconds durata) {
  // Only the Drive scope is accepted, and it is checked before any port is bound or browser
  // opened.
  if (dati.ambito != ambito_drive) throw RifiutoGoogle("Ambito di Google non ammesso.");
  Presa ascolto;
  try {
    // Bound before the browser opens, so the redirect cannot arrive before anything listens.
    ascolto = apri_ascolto();
  } catch (const ErrorePorta &e) {
    throw RifiutoGoogle(testo_porta_occupata(e.what()));
  }
  try {
    apri_nel_browser(url_consenso(configurazione, dati), account_dato(dati.account));
  } catch (const ErroreBrowser &e) {
    throw RifiutoGoogle(e.what());
  }
  // verificatore must be the PKCE verifier whose challenge is dati.sfida, or the exchange is
  // refused.
  std::string codice = attendi_codice_google(std::move(ascolto), dati.stato, durata);
  return scambia_codice_google(configurazione, deposito, codice, verificatore);
}

TokenImplicito accesso_implicito_google(const ConfigurazioneGoogle &configurazione,
                                        const std::string &url_base, const std::string &stato,
                                        bool sfondo, const std::optional<std::string> &account,
                                        std::chrono::milliseconds durata) {
  // Only the accounts service's own pages may be opened from here: a page
  // that could pass any address would turn this into "open any URL".
  if (url_base.rfind(configurazione.origine_account + "/", 0) != 0) {
    // rfind from position 0 is a starts-with test; the trailing "/" also refuses a host whose name
    // merely begins with the origin's text.
    throw RifiutoGoogle("Indirizzo di autorizzazione non ammesso.");
  }
  Presa ascolto;
  try {
    ascolto = apri_ascolto();
  } catch (const ErrorePorta &e) {
    throw RifiutoGoogle(testo_porta_occupata(e.what()));
  }
  // Joined with "&", so it extends the query that url_base already carries; the value is
  // percent-encoded.
  std::string url = url_base + "&redirect_uri=" + codifica_valore_query(uri_ritorno());
  try {
    apri_nel_browser(url, account_dato(account));
  } catch (const ErroreBrowser &e) {
    throw RifiutoGoogle(e.what());
  }
  auto esito = attendi_token_google(std::move(ascolto), stato, sfondo, durata);
  // The wait yields either a refusal, rethrown with its text, or the token.
  if (auto *rifiuto = std::get_if<RifiutoAccesso>(&esito)) throw RifiutoGoogle(rifiuto->testo);
  return std::get<TokenImplicito>(std::move(esito));
}

} // namespace morvel
