#pragma once
// Readable names for parameterised cases: the case's `nome` with every
// character that a test name cannot hold turned into "_".

#include <cctype>
#include <gtest/gtest.h>
#include <string>

namespace morvel {

template <typename Caso> std::string nome_caso(const ::testing::TestParamInfo<Caso> &info) {
  std::string nome = info.param.nome;
  for (char &c : nome) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return nome + "_" + std::to_string(info.index);
}

} // namespace morvel
