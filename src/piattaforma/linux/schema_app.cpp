// The "morvel" scheme: serves the embedded interface at morvel://localhost.

#include "ospite_gtk.hpp"

#include <libsoup/soup.h>
#include <string>

namespace morvel {

namespace {

// Every path of su_richiesta_app ends in exactly one call to this function, which builds the whole
// response from a body held in memory and finishes the request.
void rispondi(WebKitURISchemeRequest *richiesta, int stato, std::string_view tipo,
              std::string corpo, std::string_view politica) {
  // The body goes to the heap so GBytes can point at its buffer without a copy. The free function
  // deletes that string once the last reference to the bytes is gone.
  auto *contenuto = new std::string(std::move(corpo));
  GBytes *byte = g_bytes_new_with_free_func(
      contenuto->data(), contenuto->size(),
      [](gpointer p) { delete static_cast<std::string *>(p); }, contenuto);
  // The memory stream holds its own reference to the bytes. Dropping ours two lines below, after
  // the size has been read, therefore leaves the body alive for the stream.
  Rif<GInputStream> flusso(g_memory_input_stream_new_from_bytes(byte));
  gint64 lunghezza = static_cast<gint64>(g_bytes_get_size(byte));
  g_bytes_unref(byte);
  Rif<WebKitURISchemeResponse> risposta(webkit_uri_scheme_response_new(flusso.get(), lunghezza));
  webkit_uri_scheme_response_set_status(risposta.get(), static_cast<guint>(stato), nullptr);
  webkit_uri_scheme_response_set_content_type(risposta.get(), std::string(tipo).c_str());
  SoupMessageHeaders *intestazioni = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Headers given here replace the response's own, the type included.
  soup_message_headers_replace(intestazioni, "Content-Type", std::string(tipo).c_str());
  // Every file, pages and workers alike, carries the host's policy: a worker
  // takes its policy from its own response.
  if (!politica.empty()) {
    soup_message_headers_append(intestazioni, "Content-Security-Policy",
                                std::string(politica).c_str());
  }
  // With nosniff the browser keeps to the declared type. With no-cache it checks again on every
  // load instead of reusing an older copy.
  soup_message_headers_append(intestazioni, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(intestazioni, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(risposta.get(), intestazioni);
  webkit_uri_scheme_request_finish_with_response(richiesta, risposta.get());
}

void su_richiesta_app(WebKitURISchemeRequest *richiesta, gpointer dati) {
  const auto &ospite = *static_cast<OspiteGtk *>(dati);
  const auto &politica = ospite.contesto().politica_sicurezza;
  // The path is kept percent-encoded, so "/a%20b" reaches cerca_file exactly as written. A failed
  // parse leaves host and path empty, and the host check then answers 404.
  GUri *uri =
      g_uri_parse(webkit_uri_scheme_request_get_uri(richiesta), G_URI_FLAGS_ENCODED_PATH, nullptr);
  std::string host = uri != nullptr && g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "";
  std::string percorso = uri != nullptr ? g_uri_get_path(uri) : "";
  if (uri != nullptr) g_uri_unref(uri);

  // Only one origin exists: morvel://localhost.
  if (host != "localhost") {
    rispondi(richiesta, 404, "text/plain", "non trovato", politica);
    return;
  }
  const char *metodo = webkit_uri_scheme_request_get_http_method(richiesta);
  // A request with no method is let through. Any method other than GET or HEAD, such as POST, gets
  // 405.
  if (metodo != nullptr && g_strcmp0(metodo, "GET") != 0 && g_strcmp0(metodo, "HEAD") != 0) {
    rispondi(richiesta, 405, "text/plain", "metodo non ammesso", politica);
    return;
  }
  const FileIncorporato *file = cerca_file(ospite.contesto().file, percorso);
  if (file == nullptr) {
    rispondi(richiesta, 404, "text/plain", "non trovato", politica);
    return;
  }
  // An empty result means the embedded data could not be decompressed, which is answered with 500
  // rather than 404.
  auto contenuto = decomprimi(file->compresso);
  if (!contenuto) {
    rispondi(richiesta, 500, "text/plain", "file incorporato danneggiato", politica);
    return;
  }
  rispondi(richiesta, 200, file->tipo, std::move(*contenuto), politica);
}

} // namespace

// The OspiteGtk is stored as a plain pointer with no destroy notify, so it must outlive every
// request the web context serves for this scheme.
void registra_schema_app(WebKitWebContext *contesto_web, OspiteGtk &ospite) {
  webkit_web_context_register_uri_scheme(contesto_web, "morvel", su_richiesta_app, &ospite,
                                         nullptr);
}

} // namespace morvel
