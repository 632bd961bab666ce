// A second start presents the running window: the first process listens on a
// Unix socket in its data folder, the second connects once and ends.

#include "ospite_gtk.hpp"

#include <gio/gunixsocketaddress.h>
#include <string>
#include <sys/un.h>
#include <unistd.h>

namespace morvel {

namespace {

std::string percorso_socket(const std::string &cartella_dati) {
  return cartella_dati + "/istanza.sock";
}

bool percorso_usabile(const std::string &p) { return p.size() < sizeof(sockaddr_un{}.sun_path); }

gboolean su_connessione(GSocketService *, GSocketConnection *connessione, GObject *,
                        gpointer dati) {
  auto *ospite = static_cast<OspiteGtk *>(dati);
  // Only the same user may bring the window forward.
  GError *errore = nullptr;
  GCredentials *credenziali =
      g_socket_get_credentials(g_socket_connection_get_socket(connessione), &errore);
  bool stesso_utente =
      credenziali != nullptr && g_credentials_get_unix_user(credenziali, nullptr) == getuid();
  if (credenziali != nullptr) g_object_unref(credenziali);
  g_clear_error(&errore);
  if (stesso_utente) (void)ospite->mostra_e_metti_a_fuoco();
  g_io_stream_close(G_IO_STREAM(connessione), nullptr, nullptr);
  return TRUE;
}

} // namespace

bool avvisa_istanza_attiva(const std::string &cartella_dati) {
  std::string percorso = percorso_socket(cartella_dati);
  if (!percorso_usabile(percorso)) return false;
  Rif<GSocketAddress> indirizzo(g_unix_socket_address_new(percorso.c_str()));
  Rif<GSocketClient> cliente(g_socket_client_new());
  g_socket_client_set_timeout(cliente.get(), 2);
  Rif<GSocketConnection> connessione(g_socket_client_connect(
      cliente.get(), G_SOCKET_CONNECTABLE(indirizzo.get()), nullptr, nullptr));
  if (!connessione) return false;
  g_io_stream_close(G_IO_STREAM(connessione.get()), nullptr, nullptr);
  return true;
}

void ascolta_istanze(const std::string &cartella_dati, OspiteGtk &ospite) {
  std::string percorso = percorso_socket(cartella_dati);
  if (!percorso_usabile(percorso)) return;
  // This process holds the instance lock, so a socket file left here belongs
  // to a process that has ended.
  unlink(percorso.c_str());
  Rif<GSocketAddress> indirizzo(g_unix_socket_address_new(percorso.c_str()));
  auto *servizio = g_socket_service_new();
  if (!g_socket_listener_add_address(G_SOCKET_LISTENER(servizio), indirizzo.get(),
                                     G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                     nullptr, nullptr)) {
    // Without it a second start simply ends; the running window is fine.
    g_object_unref(servizio);
    return;
  }
  g_signal_connect(servizio, "incoming", G_CALLBACK(su_connessione), &ospite);
  g_socket_service_start(servizio);
  // Lives as long as the process.
}

} // namespace morvel
