// The embedded files over a small table built here: exact path look-up,
// decompression, damaged streams, the context's checks of the table, and the
// host's content-security policy.

#include "ospite/contesto_app.hpp"
#include "ospite/file_incorporati.hpp"

#include <brotli/encode.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace morvel {
namespace {

std::string comprimi(const std::string &dati) {
  size_t dimensione = BrotliEncoderMaxCompressedSize(dati.size()) + 16;
  std::string uscita(dimensione, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, dati.size(),
                                    reinterpret_cast<const uint8_t *>(dati.data()), &dimensione,
                                    reinterpret_cast<uint8_t *>(uscita.data())));
  uscita.resize(dimensione);
  return uscita;
}

struct FileIncorporati : ::testing::Test {
  std::string pagina = comprimi("<!doctype html><title>morvel</title>");
  std::string modulo = comprimi(std::string(200000, 'x') + "fine");
  std::string vuoto = comprimi("");
  std::vector<FileIncorporato> tabella{
      {"/assets/index-1.js", "text/javascript", modulo},
      {"/index.html", "text/html", pagina},
      {"/vuoto.txt", "text/plain", vuoto},
  };
};

TEST_F(FileIncorporati, TrovaPerPercorsoEsatto) {
  ASSERT_NE(cerca_file(tabella, "/index.html"), nullptr);
  EXPECT_EQ(cerca_file(tabella, "/")->percorso, "/index.html");
  EXPECT_EQ(cerca_file(tabella, "/assets/index-1.js")->tipo, "text/javascript");
  // No decoding or folding: another spelling of a name is not that file.
  for (const char *p : {"", "index.html", "/INDEX.HTML", "/assets/../index.html", "//index.html",
                        "/index.html/", "/assets/index-1.js?x", "/nessuno"}) {
    EXPECT_EQ(cerca_file(tabella, p), nullptr) << p;
  }
}

TEST_F(FileIncorporati, DecomprimeIntatti) {
  EXPECT_EQ(decomprimi(pagina), "<!doctype html><title>morvel</title>");
  auto grande = decomprimi(modulo);
  ASSERT_TRUE(grande);
  EXPECT_EQ(grande->size(), 200004u);
  EXPECT_EQ(grande->substr(grande->size() - 4), "fine");
  EXPECT_EQ(decomprimi(vuoto), "");
}

TEST_F(FileIncorporati, RifiutaFlussiDanneggiati) {
  std::string troncato = modulo.substr(0, modulo.size() / 2);
  std::string con_coda = pagina + "xx";
  std::string alterato = pagina;
  alterato[alterato.size() / 2] = static_cast<char>(alterato[alterato.size() / 2] ^ 0x5a);
  EXPECT_FALSE(decomprimi(troncato));
  EXPECT_FALSE(decomprimi(con_coda));
  EXPECT_FALSE(decomprimi(""));
  auto a = decomprimi(alterato);
  EXPECT_TRUE(!a || *a != "<!doctype html><title>morvel</title>");
}

TEST_F(FileIncorporati, ContestoRichiedeLaPaginaEUnaTabellaOrdinata) {
  auto contesto = costruisci_contesto_app(tabella);
  EXPECT_EQ(contesto.finestra.etichetta, "main");
  EXPECT_EQ(contesto.finestra.larghezza, 1200);
  EXPECT_EQ(contesto.finestra.altezza_minima, 560);
  EXPECT_EQ(contesto.identita.identificatore, "app.morvel.desktop");
  EXPECT_EQ(contesto.file.size(), 3u);

  std::vector<FileIncorporato> senza_pagina{tabella[0], tabella[2]};
  EXPECT_THROW(costruisci_contesto_app(senza_pagina), std::runtime_error);
  std::vector<FileIncorporato> disordinata{tabella[1], tabella[0]};
  EXPECT_THROW(costruisci_contesto_app(disordinata), std::runtime_error);
  std::vector<FileIncorporato> relativo{{"index.html", "text/html", pagina}};
  EXPECT_THROW(costruisci_contesto_app(relativo), std::runtime_error);
}

TEST(PoliticaOspite, SoloCioCheLaPaginaUsa) {
  std::string p(politica_sicurezza_ospite());
  for (const char *parte :
       {"default-src 'self'", "script-src 'self' 'wasm-unsafe-eval';", "object-src 'none'",
        "base-uri 'none'", "form-action 'none'",
        "connect-src ipc: ", "https://oauth2.googleapis.com", "https://api.pwnedpasswords.com"}) {
    EXPECT_NE(p.find(parte), std::string::npos) << parte;
  }
  // Desktop sign-in is native: the page never loads Google's sign-in
  // script or frames, and inline scripts never run.
  EXPECT_EQ(p.find("accounts.google.com"), std::string::npos);
  EXPECT_EQ(p.find("unsafe-eval'"), p.find("wasm-unsafe-eval'") + 5);
  EXPECT_EQ(p.find("frame-src"), std::string::npos);
}

// Only the test build may be sent to a fake breach service: a normal build
// neither lets the page reach it nor tells the page of it.
TEST(PoliticaOspite, LaBuildNormaleIgnoraIlServizioFinto) {
  ::setenv("MORVEL_PROVA_VIOLAZIONI", "http://127.0.0.1:8080", 1);
  std::string p(politica_sicurezza_ospite());
  std::string servizi(servizi_della_pagina());
  ::unsetenv("MORVEL_PROVA_VIOLAZIONI");
  EXPECT_EQ(p.find("127.0.0.1"), std::string::npos) << p;
  EXPECT_EQ(servizi.find("violazioniProva"), std::string::npos) << servizi;
}

} // namespace
} // namespace morvel
