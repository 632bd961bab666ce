// The loopback wait of the implicit sign-in.

#include "accesso_implicito.hpp"

#include "modulo.hpp"

#include <limits>

namespace morvel {

namespace {

// `prossima` waits at most this long per call, so the deadline check at the top of the loop runs
// about ten times a second even when nothing arrives.
constexpr auto passo_attesa = std::chrono::milliseconds(100);

// The script copies the fragment, then wipes it from the address bar with `replaceState`, then
// posts it unchanged as the body of "/token". The heading says granted only when the POST answers
// ok and the fragment holds no "error=". Only then does the tab close itself, after 400 ms.
constexpr std::string_view pagina = R"html(<!doctype html>
<html><head><meta charset="utf-8"><title>morvel</title></head>
<body style="font-family:system-ui;padding:2em"><h1>Un momento…</h1><p></p>
<script>
(function () {
  var frammento = location.hash.slice(1);
  history.replaceState(null, "", location.pathname);
  var titolo = document.querySelector("h1");
  var riga = document.querySelector("p");
  function fine(riuscito) {
    titolo.textContent = riuscito && frammento.indexOf("error=") < 0
      ? "Accesso a Google Drive concesso"
      : "Accesso a Google Drive non concesso";
    riga.textContent = "Puoi chiudere questa scheda e tornare a morvel.";
    if (riuscito) setTimeout(function () { window.close(); }, 400);
  }
  fetch("/token", { method: "POST", body: frammento }).then(
    function (r) { fine(r.ok); },
    function () { fine(false); });
})();
</script></body></html>
)html";

} // namespace

std::string_view pagina_frammento() { return pagina; }

// At most 19 digits are allowed, so `n * 10 + digit` cannot overflow `uint64_t`: nineteen nines is
// below 1.8e19. For example, "+7200" gives 7200, while "3600s", "" and "-5" give 3600.
std::uint64_t durata_da_testo(const std::optional<std::string> &testo) {
  if (!testo) return 3600;
  std::string_view t = *testo;
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty() || t.size() > 19) return 3600;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 3600;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

EsitoAccessoImplicito attendi_token_google(Presa ascolto, const std::string &stato, bool sfondo,
                                           std::chrono::milliseconds durata) {
  auto inizio = std::chrono::steady_clock::now();
  AttesaLocale attesa(ascolto, FineRichiesta::corpo, 16384);
  for (;;) {
    // The time is measured on the steady clock from entry, so a change of the wall clock neither
    // shortens nor stretches the wait.
    if (std::chrono::steady_clock::now() - inizio > durata) {
      return RifiutoAccesso{
          sfondo ? "Rinnovo silenzioso senza risposta (permesso): serve l'utente."
                 : "Accesso a Google non completato in 5 minuti (permesso): riprova."};
    }
    std::optional<AttesaLocale::Arrivata> arrivata;
    try {
      // An exception from the listener ends the flow at once, with its text as the refusal.
      arrivata = attesa.prossima(passo_attesa);
    } catch (const std::exception &e) {
      return RifiutoAccesso{e.what()};
    }
    if (!arrivata) continue;
    // The connection's address is taken before `arrivata->byte` is moved out; `arrivata` itself
    // stays alive until the next turn.
    const Presa *connessione = &arrivata->connessione;
    RichiestaLocale r = analizza_richiesta(std::move(arrivata->byte));
    if (r.metodo == "GET" && r.percorso == percorso_ritorno) {
      rispondi_http(*connessione, "200 OK", "text/html; charset=utf-8", pagina);
      continue;
    }
    if (r.metodo != "POST" || r.percorso != "/token") {
      rispondi_http(*connessione, "404 Not Found", "text/plain", "");
      continue;
    }
    // `state` is checked before `error` and `access_token`, so only a post that carries the
    // matching state can end the wait.
    auto stato_ricevuto = campo_modulo(r.corpo, "state");
    if (!stato_ricevuto || *stato_ricevuto != stato) {
      // A stale page or a foreign poster: answered, and the wait goes on.
      rispondi_http(*connessione, "400 Bad Request", "text/plain", "");
      continue;
    }
    if (auto errore = campo_modulo(r.corpo, "error")) {
      rispondi_http(*connessione, "400 Bad Request", "text/plain", "");
      return RifiutoAccesso{"Accesso a Google non concesso (permesso): " + *errore};
    }
    auto token = campo_modulo(r.corpo, "access_token");
    if (!token) {
      rispondi_http(*connessione, "400 Bad Request", "text/plain", "");
      return RifiutoAccesso{"Google non ha dato un token d'accesso (permesso): riprova."};
    }
    rispondi_http(*connessione, "200 OK", "text/plain", "");
    // A missing or malformed `expires_in` becomes 3600 seconds.
    return TokenImplicito{std::move(*token), durata_da_testo(campo_modulo(r.corpo, "expires_in"))};
  }
}

} // namespace morvel
