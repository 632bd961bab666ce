// Host → page events through the frozen global `window.__MORVEL_OSPITE__`.

#include "ospite_gtk.hpp"

#include "comando/segreti_in_memoria.hpp"

namespace morvel {

namespace {

// Injected at document start into the app's top frame. `ascolta` answers a
// function that stops listening. The host delivers an event by calling the
// non-enumerable `__consegna` with the name and the data as a JSON text, both
// passed as arguments of a fixed function body: event data never becomes
// script text.
constexpr const char *script_ospite = R"js((() => {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__MORVEL_OSPITE__")) return;
  const ascoltatori = new Map();
  const ascolta = (nome, fn) => {
    if (typeof nome !== "string" || typeof fn !== "function") {
      throw new TypeError("ascolta(nome, fn): nome è un testo, fn una funzione");
    }
    let insieme = ascoltatori.get(nome);
    if (insieme === undefined) {
      insieme = new Set();
      ascoltatori.set(nome, insieme);
    }
    const voce = (dati) => fn(dati);
    insieme.add(voce);
    return () => {
      insieme.delete(voce);
    };
  };
  const consegna = (nome, testo) => {
    const insieme = ascoltatori.get(nome);
    if (insieme === undefined) return;
    for (const voce of [...insieme]) {
      // One failing listener must not keep the event from the others.
      try {
        voce(JSON.parse(testo));
      } catch (e) {
        setTimeout(() => {
          throw e;
        });
      }
    }
  };
  const ospite = {};
  Object.defineProperty(ospite, "ascolta", { value: ascolta, enumerable: true });
  Object.defineProperty(ospite, "__consegna", { value: consegna, enumerable: false });
  Object.freeze(ospite);
  Object.defineProperty(window, "__MORVEL_OSPITE__", {
    value: ospite,
    enumerable: false,
    configurable: false,
    writable: false,
  });
})();)js";

constexpr const char *corpo_consegna =
    "const o = window.__MORVEL_OSPITE__; if (o !== undefined) o.__consegna(nome, dati); "
    "return null;";

} // namespace

void inietta_ospite(WebKitUserContentManager *contenuti, const std::string &servizi) {
  // Only the app's own pages get it: its presence tells the page that it runs
  // in the app, and an outside page must never reach the host.
  const gchar *ammessi[] = {"morvel://localhost/*", nullptr};
  auto aggiungi = [&](const char *testo) {
    WebKitUserScript *script =
        webkit_user_script_new(testo, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, ammessi, nullptr);
    webkit_user_content_manager_add_script(contenuti, script);
    webkit_user_script_unref(script);
  };
  aggiungi(script_ospite);
  // The services travel as a JSON text inside a string literal that the page
  // parses: data, never script.
  std::string script_servizi =
      "(() => { if (Object.prototype.hasOwnProperty.call(window, \"__MORVEL_SERVIZI__\")) "
      "return; Object.defineProperty(window, \"__MORVEL_SERVIZI__\", { value: "
      "Object.freeze(JSON.parse(" +
      nlohmann::json(servizi).dump() +
      ")), enumerable: false, configurable: false, writable: false }); })();";
  aggiungi(script_servizi.c_str());
}

namespace {

// A buffer of ours that GLib reads a variant from, wiped when GLib lets go.
GVariant *variante_su_buffer(const GVariantType *tipo, std::string *buffer, std::size_t n) {
  return g_variant_new_from_data(
      tipo, buffer->data(), n, TRUE,
      [](gpointer b) {
        auto *s = static_cast<std::string *>(b);
        azzera_testo(*s);
        delete s;
      },
      buffer);
}

} // namespace

void consegna_evento(WebKitWebView *vista, const std::string &nome, const nlohmann::json &dati) {
  // The data may carry a password (a bridge request). Every form of it that
  // GLib holds lives in buffers of ours, wiped when GLib lets go: the text,
  // and the serialised arguments, which are written here once so that nobody
  // serialises them again into memory of its own.
  auto *testo =
      new std::string(dati.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  testo->push_back('\0');
  GVariantDict albero;
  g_variant_dict_init(&albero, nullptr);
  g_variant_dict_insert_value(&albero, "nome", g_variant_new_string(nome.c_str()));
  g_variant_dict_insert_value(&albero, "dati",
                              variante_su_buffer(G_VARIANT_TYPE_STRING, testo, testo->size()));
  GVariant *provvisori = g_variant_ref_sink(g_variant_dict_end(&albero));
  auto *serializzati = new std::string(g_variant_get_size(provvisori), '\0');
  g_variant_store(provvisori, serializzati->data());
  g_variant_unref(provvisori);
  // Held here and let go after the call: WebKit takes a reference of its own
  // without sinking a floating one, which would keep the arguments, and the
  // secret in them, for the life of the process.
  GVariant *argomenti = g_variant_ref_sink(
      variante_su_buffer(G_VARIANT_TYPE_VARDICT, serializzati, serializzati->size()));
  // A failure to deliver (no page yet, page navigating) is ignored by every
  // caller, so nobody waits for the result.
  webkit_web_view_call_async_javascript_function(vista, corpo_consegna, -1, argomenti, nullptr,
                                                 "morvel://localhost/ospite.js", nullptr, nullptr,
                                                 nullptr);
  g_variant_unref(argomenti);
}

} // namespace morvel
