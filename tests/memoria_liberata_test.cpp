// The process-wide wiping of freed blocks: what it frees holds nothing of
// what was written, and a `realloc` that wipes must still keep every byte the
// caller keeps. A block's first 16 bytes after a free are the allocator's own
// list links, so only what follows is looked at.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr std::size_t collegamenti = 16;

// Copies what a freed block holds now into `visto`, made beforehand: an
// allocation here could be handed that very block. Read through an address
// the compiler cannot follow.
void leggi(std::uintptr_t indirizzo, std::vector<unsigned char> &visto) {
  const volatile unsigned char *p = reinterpret_cast<const volatile unsigned char *>(indirizzo);
  for (std::size_t i = 0; i < visto.size(); ++i)
    visto[i] = p[i];
}

bool azzerato_oltre_i_collegamenti(const std::vector<unsigned char> &visto) {
  for (std::size_t i = collegamenti; i < visto.size(); ++i)
    if (visto[i] != 0) return false;
  return true;
}

void *riempito(std::size_t n, unsigned char byte) {
  void *p = std::malloc(n);
  std::memset(p, byte, n);
  // Kept: without it the compiler drops a write to a block that is freed
  // next, and there would be nothing to wipe.
  asm volatile("" : : "r"(p) : "memory");
  return p;
}

TEST(MemoriaLiberata, OgniModoDiLiberareAzzeraIlBlocco) {
  struct Caso {
    const char *nome;
    std::size_t misura;
    void (*libera)(void *);
  };
  const Caso casi[] = {
      {"free, piccolo", 48, [](void *p) { std::free(p); }},
      {"free, grande", 600, [](void *p) { std::free(p); }},
      {"realloc a zero", 48, [](void *p) { EXPECT_EQ(std::realloc(p, 0), nullptr); }},
      {"realloc che sposta", 48,
       [](void *p) {
         void *nuovo = std::realloc(p, 8192);
         ASSERT_NE(nuovo, nullptr);
         EXPECT_NE(nuovo, p);
         std::free(nuovo);
       }},
      {"delete", 48, [](void *p) { ::operator delete(p); }},
  };
  for (const auto &caso : casi) {
    SCOPED_TRACE(caso.nome);
    std::vector<unsigned char> visto(caso.misura);
    void *p = riempito(caso.misura, 0xA5);
    auto indirizzo = reinterpret_cast<std::uintptr_t>(p);
    caso.libera(p);
    leggi(indirizzo, visto);
    EXPECT_TRUE(azzerato_oltre_i_collegamenti(visto));
  }
}

TEST(MemoriaLiberata, ReallocTieneCiòCheIlChiamanteTiene) {
  std::string atteso(300, '\0');
  for (std::size_t i = 0; i < atteso.size(); ++i)
    atteso[i] = static_cast<char>('a' + i % 26);
  for (std::size_t nuova : {std::size_t{1}, std::size_t{100}, std::size_t{300}, std::size_t{5000},
                            std::size_t{2u << 20}}) {
    SCOPED_TRACE(nuova);
    char *p = static_cast<char *>(std::malloc(atteso.size()));
    std::memcpy(p, atteso.data(), atteso.size());
    char *q = static_cast<char *>(std::realloc(p, nuova));
    ASSERT_NE(q, nullptr);
    std::size_t tenuti = std::min(nuova, atteso.size());
    EXPECT_EQ(std::string(q, tenuti), atteso.substr(0, tenuti));
    // The new block is usable to its full size.
    std::memset(q, 0x5A, nuova);
    std::free(q);
  }
  void *nuovo = std::realloc(nullptr, 40);
  ASSERT_NE(nuovo, nullptr);
  std::free(nuovo);
}

TEST(MemoriaLiberata, ReallocarrayCheTraboccaLasciaIlBlocco) {
  // The block is reached again through its address: the compiler takes any
  // use after a realloc for a fault, also after one that failed.
  volatile std::uintptr_t indirizzo = reinterpret_cast<std::uintptr_t>(riempito(32, 0x11));
  volatile std::size_t troppi = SIZE_MAX / 2;
  errno = 0;
  EXPECT_EQ(reallocarray(reinterpret_cast<void *>(indirizzo), troppi, 4), nullptr);
  EXPECT_EQ(errno, ENOMEM);
  std::vector<unsigned char> visto(32);
  leggi(indirizzo, visto);
  EXPECT_EQ(visto, std::vector<unsigned char>(32, 0x11));
  char *q = static_cast<char *>(reallocarray(reinterpret_cast<void *>(indirizzo), 8, 16));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q[31], 0x11);
  std::free(q);
}

} // namespace
