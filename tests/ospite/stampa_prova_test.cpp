// Printing to a file with no dialog is the test build's alone: a normal
// build, whatever its environment says, prints only through the dialog.

#include "ospite/stampa_prova.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

namespace morvel {
namespace {

TEST(StampaProva, LaBuildNormaleIgnoraLaVariabile) {
  ::setenv("MORVEL_PROVA_STAMPA", "/tmp/foglio.pdf", 1);
  auto pdf = pdf_stampa_prova();
  ::unsetenv("MORVEL_PROVA_STAMPA");
  EXPECT_FALSE(pdf.has_value()) << *pdf;
}

} // namespace
} // namespace morvel
