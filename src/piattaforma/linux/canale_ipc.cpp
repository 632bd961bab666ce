// The "ipc" scheme: the command channel. A command is one POST to
// ipc://localhost/<name> with the arguments as a JSON body (or as the
// envelope of ospite/canale.hpp, with file bytes beside them); the answer is
// JSON (a value), raw bytes (file contents) or plain text with status 400 (a
// rejection). Every request gets exactly one answer, on every path.

#include "comando/segreti_in_memoria.hpp"
#include "ospite/canale.hpp"
#include "ospite/comandi.hpp"
#include "ospite/nomi_ospite.hpp"
#include "ospite_gtk.hpp"
#include "prova.hpp"

#include <atomic>
#include <cstring>
#include <functional>
#include <libsoup/soup.h>
#include <memory>
#include <string>

namespace morvel {

namespace {

// Runs `fn` on the main thread: at once when already there, otherwise from
// the main loop. WebKit objects must only be touched there.
void sul_filo_principale(std::function<void()> fn) {
  auto *copia = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer dati) -> gboolean {
        (*static_cast<std::function<void()> *>(dati))();
        return G_SOURCE_REMOVE;
      },
      copia, [](gpointer dati) { delete static_cast<std::function<void()> *>(dati); });
}

void intestazioni_canale(SoupMessageHeaders *h) {
  // The interface's origin differs from the channel's; only it may read the
  // answers.
  soup_message_headers_append(h, "Access-Control-Allow-Origin", std::string(origine_app).c_str());
  soup_message_headers_append(h, "Cache-Control", "no-store");
}

void finisci(WebKitURISchemeRequest *richiesta, std::shared_ptr<const RispostaCodificata> r) {
  // The body is handed over without a copy (a file may be large): the stream
  // keeps the answer alive until WebKit has read it.
  auto *tenuta = new std::shared_ptr<const RispostaCodificata>(r);
  GBytes *byte = g_bytes_new_with_free_func(
      r->corpo.data(), r->corpo.size(),
      [](gpointer p) { delete static_cast<std::shared_ptr<const RispostaCodificata> *>(p); },
      tenuta);
  Rif<GInputStream> flusso(g_memory_input_stream_new_from_bytes(byte));
  gint64 lunghezza = static_cast<gint64>(g_bytes_get_size(byte));
  g_bytes_unref(byte);
  Rif<WebKitURISchemeResponse> risposta(webkit_uri_scheme_response_new(flusso.get(), lunghezza));
  webkit_uri_scheme_response_set_status(risposta.get(), static_cast<guint>(r->stato), nullptr);
  webkit_uri_scheme_response_set_content_type(risposta.get(), r->tipo.c_str());
  SoupMessageHeaders *h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  intestazioni_canale(h);
  // Headers given here replace the response's own, the type included.
  soup_message_headers_replace(h, "Content-Type", r->tipo.c_str());
  webkit_uri_scheme_response_set_http_headers(risposta.get(), h);
  webkit_uri_scheme_request_finish_with_response(richiesta, risposta.get());
}

std::shared_ptr<const RispostaCodificata> testo(int stato, std::string_view t) {
  return std::make_shared<const RispostaCodificata>(
      RispostaCodificata{stato, "text/plain; charset=utf-8", std::string(t)});
}

// One pending request. If every copy of its resolver is dropped without an
// answer (a fault in a body), the request still gets one, so the page's
// promise never hangs.
struct InAttesa {
  explicit InAttesa(WebKitURISchemeRequest *r)
      : richiesta(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
  InAttesa(const InAttesa &) = delete;
  InAttesa &operator=(const InAttesa &) = delete;
  ~InAttesa() {
    bool senza_risposta = !data.load();
    auto *r = richiesta;
    sul_filo_principale([r, senza_risposta]() {
      if (senza_risposta) finisci(r, testo(500, "il comando è finito senza risposta"));
      g_object_unref(r);
    });
  }
  WebKitURISchemeRequest *richiesta;
  std::atomic<bool> data{false};
};

std::string leggi_corpo(WebKitURISchemeRequest *richiesta) {
  std::string corpo;
  Rif<GInputStream> flusso(webkit_uri_scheme_request_get_http_body(richiesta));
  if (!flusso) return corpo;
  char blocco[64 * 1024];
  for (;;) {
    gssize letti = g_input_stream_read(flusso.get(), blocco, sizeof blocco, nullptr, nullptr);
    if (letti <= 0) break;
    aggiungi_senza_tracce(corpo, blocco, static_cast<size_t>(letti));
  }
  explicit_bzero(blocco, sizeof blocco);
  return corpo;
}

void su_richiesta_canale(WebKitURISchemeRequest *richiesta, gpointer dati) {
  auto &ospite = *static_cast<OspiteGtk *>(dati);
  SoupMessageHeaders *h = webkit_uri_scheme_request_get_http_headers(richiesta);
  const char *origine = h != nullptr ? soup_message_headers_get_one(h, "Origin") : nullptr;
  bool da_principale = ospite.vista() != nullptr &&
                       webkit_uri_scheme_request_get_web_view(richiesta) == ospite.vista();
  const char *documento = da_principale ? webkit_web_view_get_uri(ospite.vista()) : nullptr;
  if (!richiesta_ammessa(da_principale, origine != nullptr ? origine : "",
                         documento != nullptr ? documento : "")) {
    finisci(richiesta, testo(403, testo_non_ammessa));
    return;
  }

  std::string metodo = webkit_uri_scheme_request_get_http_method(richiesta) != nullptr
                           ? webkit_uri_scheme_request_get_http_method(richiesta)
                           : "GET";
  if (metodo == "OPTIONS") {
    // The preflight of a cross-origin POST with a JSON body.
    Rif<GInputStream> flusso(g_memory_input_stream_new());
    Rif<WebKitURISchemeResponse> risposta(webkit_uri_scheme_response_new(flusso.get(), 0));
    webkit_uri_scheme_response_set_status(risposta.get(), 204, nullptr);
    SoupMessageHeaders *r = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    intestazioni_canale(r);
    soup_message_headers_append(r, "Access-Control-Allow-Methods", "POST");
    soup_message_headers_append(r, "Access-Control-Allow-Headers", "Content-Type");
    soup_message_headers_append(r, "Access-Control-Max-Age", "600");
    webkit_uri_scheme_response_set_http_headers(risposta.get(), r);
    webkit_uri_scheme_request_finish_with_response(richiesta, risposta.get());
    return;
  }
  if (metodo != "POST") {
    finisci(richiesta, testo(405, "il canale accetta solo POST"));
    return;
  }

  GUri *uri =
      g_uri_parse(webkit_uri_scheme_request_get_uri(richiesta), G_URI_FLAGS_ENCODED_PATH, nullptr);
  std::string host = uri != nullptr && g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "";
  std::string percorso = uri != nullptr ? g_uri_get_path(uri) : "";
  if (uri != nullptr) g_uri_unref(uri);
  auto nome = nome_da_percorso(percorso);
  if (host != "localhost" || !nome) {
    finisci(richiesta, testo(400, "nome di comando non valido"));
    return;
  }

  const char *tipo = h != nullptr ? soup_message_headers_get_content_type(h, nullptr) : nullptr;
  // The body may carry passwords (a login to store, the bridge's answers):
  // wiped as soon as it is read into the arguments.
  std::string corpo = leggi_corpo(richiesta);
  auto carico = leggi_carico(tipo != nullptr ? tipo : "", corpo);
  azzera_testo(corpo);
  if (auto *rifiuto = std::get_if<Rifiuto>(&carico)) {
    finisci(richiesta, std::make_shared<const RispostaCodificata>(codifica_risposta(*rifiuto)));
    return;
  }

  Risolutore risolvi = risolutore_per(richiesta);
  auto &valore = std::get<Carico>(carico);
  if (smista_nome_ospite(*nome, valore, &ospite, risolvi)) return;
  if (smista_nome_prova(*nome, valore, ospite, risolvi)) return;
  ContestoComando contesto{&ospite};
  if (smista_comando(*nome, std::move(valore), contesto, risolvi)) return;
  risolvi(Rifiuto{testo_comando_sconosciuto(*nome)});
}

} // namespace

Risolutore risolutore_per(WebKitURISchemeRequest *richiesta) {
  auto attesa = std::make_shared<InAttesa>(richiesta);
  return [attesa](Risposta r) {
    // Exactly once: a second answer (a fault) is dropped.
    if (attesa->data.exchange(true)) return;
    // Encoded on the answering thread (a pool thread for a task), so a large
    // answer costs the main thread nothing but the hand-over.
    std::shared_ptr<const RispostaCodificata> codificata =
        std::make_shared<const RispostaCodificata>(codifica_risposta(r));
    auto *req = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(attesa->richiesta));
    sul_filo_principale([req, codificata]() {
      finisci(req, codificata);
      g_object_unref(req);
    });
  };
}

void registra_canale(WebKitWebContext *contesto_web, OspiteGtk &ospite) {
  webkit_web_context_register_uri_scheme(contesto_web, "ipc", su_richiesta_canale, &ospite,
                                         nullptr);
}

} // namespace morvel
