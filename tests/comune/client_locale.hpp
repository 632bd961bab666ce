#pragma once
// The browser's side of the loopback, byte by byte: connect to
// 127.0.0.1:47391, send raw request bytes (in pieces, if asked), and read the
// whole answer until the server closes.

#include "oauth_desktop/server_locale.hpp"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace morvel::prova {

inline std::string
chiedi_al_locale(const std::vector<std::string> &pezzi,
                 std::chrono::milliseconds pausa = std::chrono::milliseconds(0)) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(porta_ritorno);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The server may still be binding: try for a while.
  auto fine = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    if (std::chrono::steady_clock::now() > fine) {
      ::close(fd);
      throw std::runtime_error("il server locale non risponde");
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
  }
  for (std::size_t i = 0; i < pezzi.size(); ++i) {
    if (i > 0) std::this_thread::sleep_for(pausa);
    (void)::send(fd, pezzi[i].data(), pezzi[i].size(), MSG_NOSIGNAL);
  }
  std::string risposta;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
    risposta.append(buffer, n);
  ::close(fd);
  return risposta;
}

// The exact bytes of an answer as the server writes it.
inline std::string risposta_attesa(const std::string &stato, const std::string &tipo,
                                   const std::string &corpo) {
  return "HTTP/1.1 " + stato + "\r\nContent-Type: " + tipo +
         "\r\nContent-Length: " + std::to_string(corpo.size()) +
         "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + corpo;
}

} // namespace morvel::prova
