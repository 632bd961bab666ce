// Naming, creating and sweeping the temporary files of this service's writes.

#include "temporanei.hpp"

#include "elenco_cartella.hpp"
#include "serratura_file.hpp"

#include "comando/testo_utf8.hpp"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace morvel {

namespace {

bool cifre(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// At most this many names are tried when two writers of one target pick the
// same nanosecond.
constexpr int tentativi_nome = 16;

} // namespace

std::string nome_temporaneo(const std::string &nome) {
  // A name that is not text gets a plain stand-in; a long one is cut so that
  // the temporary name stays within the system's limit of 255 bytes.
  std::string base = utf8_valido(nome) ? nome.substr(0, 200) : "file";
  auto adesso = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(adesso).count();
  if (ns < 0) ns = 0;
  return "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(ns) + ".tmp";
}

bool nome_temporaneo_nostro(std::string_view nome) {
  constexpr std::string_view coda = ".tmp";
  if (nome.size() < 2 || nome.front() != '.' || !nome.ends_with(coda)) return false;
  std::string_view resto = nome.substr(1, nome.size() - 1 - coda.size());
  auto punto = resto.rfind('.');
  if (punto == std::string_view::npos || punto == 0) return false;
  std::string_view numeri = resto.substr(punto + 1);
  auto trattino = numeri.find('-');
  if (trattino == std::string_view::npos) return false;
  return cifre(numeri.substr(0, trattino)) && cifre(numeri.substr(trattino + 1));
}

Temporaneo::Temporaneo(int cartella, const std::string &nome) : cartella_(cartella) {
  for (int i = 0; i < tentativi_nome; ++i) {
    nome_ = nome_temporaneo(nome);
    // Exclusive and without following a link: a name planted in the folder
    // beforehand can never redirect the write.
    d_ = Descrittore(
        apri_in(cartella, nome_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, modo_file));
    if (d_.aperto()) break;
    errore_ = errno;
    if (errore_ != EEXIST) return;
  }
  if (!d_.aperto()) return;
  errore_ = 0;
  togli_ = true;
  // Held until the file is removed or has become the target: a sweep skips it.
  (void)prova_blocco(d_.fd(), true);
}

Temporaneo::~Temporaneo() {
  // Removed before the lock goes with the descriptor, so no sweep ever finds
  // it unlocked.
  if (togli_) ::unlinkat(cartella_, nome_.c_str(), 0);
}

void togli_temporanei_abbandonati(int cartella, std::chrono::seconds eta) {
  Descrittore propria(apri_in(cartella, ".", O_RDONLY | O_DIRECTORY));
  if (!propria.aperto()) return;
  ElencoCartella elenco(std::move(propria));
  if (elenco.errore() != 0) return;
  auto limite = std::chrono::system_clock::now() - eta;
  while (auto voce = elenco.prossima()) {
    if (voce->tipo != TipoVoce::file || !nome_temporaneo_nostro(voce->nome)) continue;
    const char *nome = voce->nome.c_str();
    Descrittore d(apri_in(elenco.fd(), nome, O_RDWR | O_NOFOLLOW | O_NONBLOCK));
    if (!d.aperto()) continue;
    struct stat aperto;
    if (::fstat(d.fd(), &aperto) != 0 || !S_ISREG(aperto.st_mode)) continue;
    auto cambiato = std::chrono::system_clock::time_point(
        std::chrono::seconds(aperto.st_mtim.tv_sec) +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(aperto.st_mtim.tv_nsec)));
    if (cambiato > limite) continue;
    // A writer still at work holds it locked.
    if (prova_blocco(d.fd(), true).esito != EsitoBlocco::preso) continue;
    struct stat nominato;
    if (::fstatat(elenco.fd(), nome, &nominato, AT_SYMLINK_NOFOLLOW) != 0 ||
        !stesso_file(aperto, nominato)) {
      continue;
    }
    ::unlinkat(elenco.fd(), nome, 0);
  }
}

void togli_temporanei_abbandonati_ogni_tanto(int cartella) {
  // A folder is known by its device, inode and birth time: an inode number
  // alone is given again to the next folder made after one is removed.
  struct statx st;
  if (::statx(cartella, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return;
  using Chiave =
      std::tuple<std::uint32_t, std::uint32_t, std::uint64_t, std::int64_t, std::uint32_t>;
  Chiave chiave{st.stx_dev_major, st.stx_dev_minor, st.stx_ino,
                (st.stx_mask & STATX_BTIME) != 0 ? st.stx_btime.tv_sec : 0,
                (st.stx_mask & STATX_BTIME) != 0 ? st.stx_btime.tv_nsec : 0};
  static std::mutex guardia;
  static std::map<Chiave, std::chrono::steady_clock::time_point> ultime;
  auto adesso = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> g(guardia);
    auto [it, nuova] = ultime.try_emplace(chiave, adesso);
    if (!nuova) {
      if (adesso - it->second < eta_temporaneo_abbandonato) return;
      it->second = adesso;
    }
  }
  togli_temporanei_abbandonati(cartella);
}

} // namespace morvel
