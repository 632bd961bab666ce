// The credential entry format: names, limits and the UTF-16 form of the
// secret, over an in-memory store.

#include "comune/deposito_memoria.hpp"
#include "piattaforma/credenziali.hpp"

#include <gtest/gtest.h>

namespace morvel {
namespace {

using prova::DepositoMemoria;

// "a" is 61 00 and "è" (U+00E8) is E8 00. The emoji U+1F600 becomes the surrogate pair D83D DE00,
// written low byte first as 3D D8 00 DE. That makes 8 bytes in all, with no zero unit at the end.
TEST(Credenziali, TestoInUtf16LittleEndianSenzaTerminatore) {
  DepositoMemoria d;
  auto voce = voce_credenziale("morvel.google-drive", "a@b.it");
  // The name joins the user, a dot and the service. The store itself is keyed by the (service,
  // user) pair, as the look-up in d.voci shows.
  EXPECT_EQ(voce.nome(), "a@b.it.morvel.google-drive");
  scrivi_credenziale(d, voce, "aè😀");
  const std::string &b = d.voci.at({"morvel.google-drive", "a@b.it"});
  EXPECT_EQ(b, std::string("a\0\xe8\0\x3d\xd8\x00\xde", 8));
  auto letto = leggi_credenziale(d, voce);
  ASSERT_TRUE(letto);
  EXPECT_EQ(letto->testo(), "aè😀");
}

// A user of 513 bytes is accepted and one of 514 refused. An empty service and one of 32767 bytes
// are refused, and so is a user that is not valid UTF-8 such as a lone 0xff.
TEST(Credenziali, LimitiDiNomeESegreto) {
  DepositoMemoria d;
  EXPECT_NO_THROW(voce_credenziale("s", std::string(513, 'u')));
  EXPECT_THROW(voce_credenziale("s", std::string(514, 'u')), ErroreCredenziale);
  EXPECT_THROW(voce_credenziale("", "u"), ErroreCredenziale);
  EXPECT_THROW(voce_credenziale(std::string(32767, 's'), "u"), ErroreCredenziale);
  EXPECT_THROW(voce_credenziale("s", "\xff"), ErroreCredenziale);

  auto voce = voce_credenziale("s", "u");
  // 1280 code units fill 2560 bytes exactly; one more is refused and the
  // earlier secret stays.
  scrivi_credenziale(d, voce, std::string(1280, 'x'));
  EXPECT_THROW(scrivi_credenziale(d, voce, std::string(1281, 'x')), ErroreCredenziale);
  EXPECT_EQ(leggi_credenziale(d, voce)->testo(), std::string(1280, 'x'));
  // A lone 0xc3 is an unfinished UTF-8 sequence, so a secret made of it is refused.
  EXPECT_THROW(scrivi_credenziale(d, voce, "\xc3"), ErroreCredenziale);
}

// Stored bytes that are not valid UTF-16LE make the read throw instead of giving garbled text. The
// cases are an odd byte count, a high surrogate D800 alone or followed by an ordinary unit, and a
// low surrogate DC00 alone.
TEST(Credenziali, ValoriConservatiGuastiSonoLettureFallite) {
  DepositoMemoria d;
  auto voce = voce_credenziale("s", "u");
  const std::pair<const char *, std::string> guasti[] = {
      {"dispari", std::string("a\0b", 3)},
      {"surrogato alto da solo", std::string("\x00\xd8", 2)},
      {"surrogato alto e poi un'altra lettera", std::string("\x00\xd8\x61\x00", 4)},
      {"surrogato basso da solo", std::string("\x00\xdc", 2)},
  };
  for (const auto &[nome, byte] : guasti) {
    d.voci[{"s", "u"}] = byte;
    EXPECT_THROW(leggi_credenziale(d, voce), ErroreCredenziale) << nome;
  }
  // Zero stored bytes is a present, empty secret, not an absent one.
  d.voci[{"s", "u"}] = "";
  EXPECT_EQ(leggi_credenziale(d, voce)->testo(), "");
}

// An absent entry is an empty read and a false delete, not an error. Only a failing store throws,
// and it throws for read, delete and write alike.
TEST(Credenziali, AssenteEGuasto) {
  DepositoMemoria d;
  auto voce = voce_credenziale("s", "u");
  EXPECT_FALSE(leggi_credenziale(d, voce));
  EXPECT_FALSE(cancella_credenziale(d, voce));
  scrivi_credenziale(d, voce, "x");
  EXPECT_TRUE(cancella_credenziale(d, voce));
  d.guasto = true;
  EXPECT_THROW(leggi_credenziale(d, voce), ErroreCredenziale);
  EXPECT_THROW(cancella_credenziale(d, voce), ErroreCredenziale);
  EXPECT_THROW(scrivi_credenziale(d, voce, "x"), ErroreCredenziale);
}

// The reason given when the store is built is what a read's exception reports, unchanged.
TEST(Credenziali, DepositoNonDisponibileDiceIlPerche) {
  DepositoNonDisponibile d("nessun bus di sessione");
  auto voce = voce_credenziale("s", "u");
  try {
    (void)leggi_credenziale(d, voce);
    FAIL();
  } catch (const ErroreCredenziale &e) {
    EXPECT_STREQ(e.what(), "nessun bus di sessione");
  }
}

} // namespace
} // namespace morvel
