// The test build: a fake Google and a fake breach range service on the
// loopback, named by the environment.
// Never linked into a normal build.

#include "../sostituzione_google.hpp"

#include <cstdlib>
#include <string_view>

namespace morvel {

namespace {

std::string variabile(const char *nome) {
  const char *v = std::getenv(nome);
  return v != nullptr ? v : "";
}

// "http://127.0.0.1:" and a port: nothing else, so even a test build cannot
// be sent to another machine.
bool origine_locale(std::string_view o) {
  constexpr std::string_view prefisso = "http://127.0.0.1:";
  if (o.substr(0, prefisso.size()) != prefisso) return false;
  std::string_view porta = o.substr(prefisso.size());
  if (porta.empty() || porta.size() > 5) return false;
  for (char c : porta) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

} // namespace

std::optional<ConfigurazioneGoogle> google_di_prova() {
  std::string origine = variabile("MORVEL_PROVA_GOOGLE");
  if (!origine_locale(origine)) return std::nullopt;
  return configurazione_google_su(origine, variabile("MORVEL_PROVA_GOOGLE_CLIENT_ID"),
                                  variabile("MORVEL_PROVA_GOOGLE_CLIENT_SECRET"));
}

std::optional<std::string> violazioni_di_prova() {
  std::string origine = variabile("MORVEL_PROVA_VIOLAZIONI");
  if (!origine_locale(origine)) return std::nullopt;
  return origine;
}

} // namespace morvel
