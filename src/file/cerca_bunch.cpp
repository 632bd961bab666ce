// The bounded walk that finds Bunch files by name or by the container
// signature: folders are listed through open descriptors, and a file is
// opened only when neither its name nor its kind and length already decide.

#include "cerca_bunch.hpp"

#include "chiamate_file.hpp"
#include "comando/testo_utf8.hpp"
#include "elenco_cartella.hpp"
#include "letture_file.hpp"
#include "percorsi.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>

namespace morvel {

namespace {

constexpr std::uint32_t profondita_predefinita = 6;
constexpr std::uint32_t profondita_massima = 12;
constexpr std::uint8_t firma[10] = {'M', 'O', 'R', 'V', 'E', 'L', '-', 'F', '1', '\n'};

bool finisce_con(std::string_view s, std::string_view fine) {
  return s.size() >= fine.size() && s.substr(s.size() - fine.size()) == fine;
}

// Application and library packages hold thousands of files and never a
// Bunch the user put there.
bool pacchetto(std::string_view nome) {
  return finisce_con(nome, ".app") || finisce_con(nome, ".photoslibrary") ||
         finisce_con(nome, ".bundle") || finisce_con(nome, ".framework");
}

// True when the file `nome` in the open folder begins with the container
// signature. The kind and length are asked first, without following a link:
// most files a search meets are empty, short or not regular, and that one
// call settles them, where opening would cost an open, a length query and a
// close. Only a regular file of at least 10 bytes is then opened, still never
// through a link and without waiting (a FIFO renamed in since would not
// block); the read asks for the 10 bytes alone.
bool ha_la_firma(int cartella, const std::string &nome) {
  struct stat st;
  if (::fstatat(cartella, nome.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(sizeof firma)) return false;
  Descrittore d(apri_in(cartella, nome.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
  if (!d.aperto()) return false;
  std::uint8_t inizio[sizeof firma];
  return leggi_fino_a(d.fd(), inizio, sizeof inizio) == static_cast<long>(sizeof inizio) &&
         std::memcmp(inizio, firma, sizeof firma) == 0;
}

// Below this many files to open, a folder is looked at by the calling thread
// alone: handing work over would cost more than it saves.
constexpr std::size_t file_per_aiutante = 64;
constexpr unsigned aiutanti_massimi = 3;

// Up to three helper threads kept for one whole search: each check is an
// open, a read and a close that mostly wait on the file system, so a big
// folder's files are looked at by a few threads at once. Starting threads for
// every folder cost more than the checks of a folder of a thousand files, so
// they are started at the first big folder and kept until the search ends.
// Every answer lands in its own slot, so the hits keep the listing's order.
class Aiutanti {
public:
  Aiutanti() = default;
  Aiutanti(const Aiutanti &) = delete;
  Aiutanti &operator=(const Aiutanti &) = delete;
  ~Aiutanti() {
    {
      std::lock_guard<std::mutex> l(m_);
      fine_ = true;
    }
    via_.notify_all();
    for (auto &t : thread_)
      t.join();
  }

  // Whether each of `nomi` in the open folder begins with the signature.
  std::vector<char> firme_in(int cartella, const std::vector<std::string> &nomi) {
    std::vector<char> esiti(nomi.size(), 0);
    std::size_t voluti = std::min<std::size_t>(aiutanti_massimi, nomi.size() / file_per_aiutante);
    avvia(voluti);
    if (voluti == 0 || thread_.empty()) {
      for (std::size_t i = 0; i < nomi.size(); ++i)
        esiti[i] = ha_la_firma(cartella, nomi[i]) ? 1 : 0;
      return esiti;
    }
    {
      std::lock_guard<std::mutex> l(m_);
      cartella_ = cartella;
      nomi_ = &nomi;
      esiti_ = esiti.data();
      prossimo_.store(0, std::memory_order_relaxed);
      aperto_ = true;
      ++giro_;
    }
    via_.notify_all();
    lavora(cartella, nomi, esiti.data());
    // Every file is done once this thread finds none left. A helper that
    // was not woken in time stays out of the round rather than being waited
    // for; one that joined still uses the folder's descriptor and names.
    std::unique_lock<std::mutex> l(m_);
    aperto_ = false;
    finito_.wait(l, [&] { return dentro_ == 0; });
    nomi_ = nullptr;
    esiti_ = nullptr;
    return esiti;
  }

private:
  void lavora(int cartella, const std::vector<std::string> &nomi, char *esiti) noexcept {
    for (std::size_t i = prossimo_.fetch_add(1); i < nomi.size(); i = prossimo_.fetch_add(1)) {
      esiti[i] = ha_la_firma(cartella, nomi[i]) ? 1 : 0;
    }
  }

  void avvia(std::size_t voluti) {
    while (thread_.size() < voluti && !rifiutato_) {
      // A thread the system refuses only means fewer hands: the rest of the
      // work is done by those that started and by this one.
      try {
        thread_.emplace_back([this, giro = giro_] { aiuta(giro); });
      } catch (const std::system_error &) {
        rifiutato_ = true;
      }
    }
  }

  // `visto`: the round under way when the thread was started, long over; the
  // thread waits for the next one, never joining a finished round.
  void aiuta(std::uint64_t visto) noexcept {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      via_.wait(l, [&] { return fine_ || giro_ != visto; });
      if (fine_) return;
      visto = giro_;
      if (!aperto_) continue;
      ++dentro_;
      int cartella = cartella_;
      const auto &nomi = *nomi_;
      char *esiti = esiti_;
      l.unlock();
      lavora(cartella, nomi, esiti);
      l.lock();
      if (--dentro_ == 0) finito_.notify_one();
    }
  }

  std::mutex m_;
  std::condition_variable via_;
  std::condition_variable finito_;
  std::vector<std::thread> thread_;
  bool rifiutato_ = false;
  bool fine_ = false;
  std::uint64_t giro_ = 0;
  bool aperto_ = false;
  std::size_t dentro_ = 0;
  int cartella_ = -1;
  const std::vector<std::string> *nomi_ = nullptr;
  char *esiti_ = nullptr;
  std::atomic<std::size_t> prossimo_{0};
};

// A folder still to be listed, reached from its parent's open descriptor:
// every folder on the way down stays open while it has folders waiting, so a
// folder is entered by its name in the folder that was listed, never by a
// path looked up again from the root (a link swapped into the path meanwhile
// leads nowhere), and no more folders are open at once than the depth limit.
struct DaVisitare {
  std::shared_ptr<Descrittore> madre; // null for the chosen folder
  std::string nome;
  std::string cartella;
  std::uint32_t livello;
  // The path of the first folder on the way down whose name is not UTF-8
  // text; empty when there is none. What is found below it is named by it.
  std::string non_testo;
};

} // namespace

Trovati cerca_bunch(const std::string &cartella, std::optional<std::uint32_t> profondita) {
  std::uint32_t limite =
      profondita ? std::min(*profondita, profondita_massima) : profondita_predefinita;
  if (cartella.empty() || cartella.front() != '/' || !e_cartella(cartella)) {
    throw ErroreFile("Cartella non valida: " + cita(cartella));
  }

  Trovati t;
  std::set<std::string> saltati;
  std::vector<DaVisitare> pila{{nullptr, {}, cartella, 0, {}}};
  std::uint64_t viste = 0;
  Aiutanti aiutanti;
  // The page gets every hit back as a path to open: one it could not give
  // back would open nothing, so it is named apart, once.
  auto colpito = [&](const DaVisitare &qui, const std::string &nome) {
    std::string pieno = unisci(qui.cartella, nome);
    if (!qui.non_testo.empty()) {
      saltati.insert(qui.non_testo);
    } else if (!utf8_valido(nome)) {
      saltati.insert(std::move(pieno));
    } else {
      t.trovati.push_back(std::move(pieno));
    }
  };
  auto fine = [&] {
    for (const auto &s : saltati)
      t.saltati.push_back(utf8_con_sostituzioni(s));
    ordina_per_byte(t.saltati);
    return std::move(t);
  };
  while (!pila.empty()) {
    DaVisitare qui = std::move(pila.back());
    pila.pop_back();
    // The chosen folder may be a link; the folders below it are entered only
    // when they are still real folders, not links swapped in since.
    auto aperta = std::make_shared<Descrittore>(
        qui.madre ? apri_in(qui.madre->fd(), qui.nome.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW)
                  : apri(qui.cartella, O_RDONLY | O_DIRECTORY));
    qui.madre.reset();
    if (!aperta->aperto()) continue;
    Descrittore da_elencare(apri_in(aperta->fd(), ".", O_RDONLY | O_DIRECTORY));
    ElencoCartella elenco(std::move(da_elencare));
    if (elenco.errore() != 0) continue;
    // The folder's candidates in listing order: a Bunch file name is a hit
    // by its name alone; any other regular file is opened, after the
    // listing and together with the others, to look for the signature.
    std::vector<std::string> candidati;
    std::vector<bool> per_nome;
    std::vector<std::string> da_aprire;
    bool tetto = false;
    while (auto voce = elenco.prossima()) {
      if (++viste > cerca_bunch_voci_massime) {
        tetto = true;
        break;
      }
      if (voce->tipo == TipoVoce::collegamento) continue;
      if (!voce->nome.empty() && voce->nome.front() == '.') continue;
      if (voce->tipo == TipoVoce::cartella) {
        if (pacchetto(voce->nome) || qui.livello >= limite || voce->nome == "node_modules") {
          continue;
        }
        std::string sotto = unisci(qui.cartella, voce->nome);
        std::string non_testo =
            qui.non_testo.empty() && !utf8_valido(voce->nome) ? sotto : qui.non_testo;
        pila.push_back(
            {aperta, voce->nome, std::move(sotto), qui.livello + 1, std::move(non_testo)});
        continue;
      }
      bool dal_nome = nome_di_bunch(voce->nome);
      if (!dal_nome && voce->tipo != TipoVoce::file) continue;
      if (!dal_nome) da_aprire.push_back(voce->nome);
      candidati.push_back(std::move(voce->nome));
      per_nome.push_back(dal_nome);
    }
    auto firme = aiutanti.firme_in(elenco.fd(), da_aprire);
    std::size_t aperto = 0;
    for (std::size_t i = 0; i < candidati.size(); ++i) {
      bool colpisce = per_nome[i] || firme[aperto++] != 0;
      if (colpisce) colpito(qui, candidati[i]);
    }
    if (tetto) return fine();
  }
  ordina_per_byte(t.trovati);
  return fine();
}

} // namespace morvel
