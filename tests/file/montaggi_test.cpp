// The mount that holds a path: read from a mount table (nested mounts, a
// later mount over an earlier one, escaped mount points, network and FUSE
// types), and through the command on the real file system, links resolved.

#include "comune/cartella_prova.hpp"
#include "comune/chiamata_prova.hpp"
#include "file/montaggi.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace morvel {
namespace {

using nlohmann::json;
using prova::CartellaProva;
using prova::chiama;
using prova::rifiuto;
using prova::scrivi;
using prova::valore;
namespace fs = std::filesystem;

constexpr const char *tabella =
    "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
    "30 22 0:40 / /home rw,relatime shared:2 - btrfs /dev/sda3 rw\n"
    "41 30 0:51 / /home/anna/nas rw - nfs4 nas:/casa rw,vers=4.2\n"
    "42 30 0:52 / /home/anna/Mio\\040Nextcloud rw - fuse.nextcloudcmd nextcloud rw\n"
    "43 22 0:53 / /mnt/ufficio rw - cifs //srv/ufficio rw\n"
    "44 30 0:54 / /home/anna/remoto rw shared:9 master:3 - fuse.sshfs anna@host: rw\n"
    "45 22 0:55 / /mnt/ufficio rw - smb3 //srv/ufficio2 rw\n"
    "riga guasta\n";

TEST(Montaggi, IlPuntoPiuLungoCheContieneIlPercorso) {
  const std::tuple<const char *, const char *, const char *> casi[] = {
      {"/etc/P.morvel", "ext4", "/"},
      {"/home/anna/P.morvel", "btrfs", "/home"},
      {"/home", "btrfs", "/home"},
      {"/homeX/P.morvel", "ext4", "/"},
      {"/home/anna/nas/Bunch/P.morvel", "nfs4", "/home/anna/nas"},
      {"/home/anna/nascosta/P.morvel", "btrfs", "/home"},
      {"/home/anna/Mio Nextcloud/P.morvel", "fuse.nextcloudcmd", "/home/anna/Mio Nextcloud"},
      {"/home/anna/remoto/P.morvel", "fuse.sshfs", "/home/anna/remoto"},
      // The later mount over the same point hides the earlier one.
      {"/mnt/ufficio/P.morvel", "smb3", "/mnt/ufficio"},
  };
  for (const auto &[percorso, tipo, punto] : casi) {
    auto m = montaggio_in(tabella, percorso);
    EXPECT_EQ(m.tipo, tipo) << percorso;
    EXPECT_EQ(m.punto, punto) << percorso;
  }
  EXPECT_EQ(montaggio_in("", "/x").tipo, "");
  EXPECT_EQ(montaggio_in("riga guasta\n1 2 3\n", "/x").tipo, "");
}

TEST(Montaggi, IlComandoRisolveICollegamentiEDaIlTipo) {
  CartellaProva dir;
  fs::create_directory(dir / "vera");
  fs::create_directory_symlink(dir / "vera", dir / "link");
  scrivi(dir / "vera/P.morvel", "x");
  auto radice = fs::canonical(dir.radice()).string();
  const std::pair<std::string, std::string> casi[] = {
      {dir / "link/P.morvel", radice + "/vera/P.morvel"},
      // A file not made yet resolves through its deepest existing folder.
      {dir / "link/nuova/Q.morvel", radice + "/vera/nuova/Q.morvel"},
  };
  for (const auto &[chiesto, atteso] : casi) {
    auto v = valore(chiama("montaggio_di", json{{"percorso", chiesto}}));
    EXPECT_EQ(v["percorso"], atteso) << chiesto;
    EXPECT_TRUE(v["tipo"].is_string() && !v["tipo"].get<std::string>().empty()) << chiesto;
  }
}

TEST(Montaggi, UnPercorsoRelativoORotto) {
  EXPECT_NE(rifiuto(chiama("montaggio_di", json{{"percorso", "P.morvel"}})).find("assoluto"),
            std::string::npos);
  EXPECT_EQ(rifiuto(chiama("montaggio_di", json::object())),
            "command montaggio_di missing required key percorso");
}

} // namespace
} // namespace morvel
