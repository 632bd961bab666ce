// The credential entry format over the system's secret store: names, limits
// and the UTF-16 form of the secret.

#include "credenziali.hpp"

#include "comando/testo_utf8.hpp"

#include <cstdint>
#include <vector>

namespace morvel {

namespace {

// The code point of the well-formed UTF-8 sequence at `i`; moves `i` past it.
char32_t punto_di_codice(std::string_view t, std::size_t &i) {
  auto c = static_cast<unsigned char>(t[i++]);
  if (c < 0x80) return c;
  // The lead byte gives the number of continuation bytes, and the mask keeps its payload bits:
  // 0xE2 gives 2 followers and keeps the low 4 bits (0x3F >> 2). No bounds check happens here, so
  // the caller must have checked the text with utf8_valido first.
  int seguenti = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  char32_t cp = c & (0x3F >> seguenti);
  for (int k = 0; k < seguenti; ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(t[i++]) & 0x3F);
  }
  return cp;
}

} // namespace

Segreto utf8_in_utf16le(std::string_view testo) {
  if (!utf8_valido(testo)) throw ErroreCredenziale("il segreto non è un testo UTF-8 valido");
  std::string uscita;
  // Each UTF-8 sequence becomes at most two bytes per input byte (1→2, 2→2, 3→2, 4→4), so this
  // reserve is never outgrown. No reallocation can then free a buffer that still holds part of the
  // secret.
  uscita.reserve(testo.size() * 2);
  // Low byte first: the entry format is UTF-16 little-endian.
  auto unita = [&](char16_t u) {
    uscita.push_back(static_cast<char>(u & 0xFF));
    uscita.push_back(static_cast<char>(u >> 8));
  };
  std::size_t i = 0;
  while (i < testo.size()) {
    char32_t cp = punto_di_codice(testo, i);
    if (cp < 0x10000) {
      unita(static_cast<char16_t>(cp));
    } else {
      // Surrogate pair, e.g. U+1F600: 0xF600 after the subtraction, high unit 0xD800 + 0x3D =
      // 0xD83D, low unit 0xDC00 + 0x200 = 0xDE00.
      cp -= 0x10000;
      unita(static_cast<char16_t>(0xD800 + (cp >> 10)));
      unita(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
  }
  return Segreto(std::move(uscita));
}

Segreto utf16le_in_utf8(std::span<const std::uint8_t> byte) {
  if (byte.size() % 2 != 0) {
    throw ErroreCredenziale("il segreto conservato ha un numero dispari di byte");
  }
  std::string uscita;
  // Each two-byte unit yields at most three UTF-8 bytes, and a four-byte pair yields four, so this
  // reserve is never outgrown.
  uscita.reserve(byte.size() * 3 / 2);
  Segreto custode;
  // Before throwing, the partial output moves into `custode`, whose destructor wipes it as the
  // stack unwinds.
  auto scarta = [&](const char *perche) {
    custode = Segreto(std::move(uscita));
    throw ErroreCredenziale(perche);
  };
  for (std::size_t i = 0; i < byte.size(); i += 2) {
    char32_t u = static_cast<char32_t>(byte[i] | (byte[i + 1] << 8));
    char32_t cp = u;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate needs one more whole unit. The length is even, so when i + 2 is in range,
      // i + 3 is too.
      if (i + 2 >= byte.size()) scarta("il segreto conservato non è UTF-16 valido");
      char32_t v = static_cast<char32_t>(byte[i + 2] | (byte[i + 3] << 8));
      if (v < 0xDC00 || v > 0xDFFF) scarta("il segreto conservato non è UTF-16 valido");
      cp = 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      // A low surrogate with no high one before it is rejected.
      scarta("il segreto conservato non è UTF-16 valido");
    }
    if (cp < 0x80) {
      uscita.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      uscita.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      uscita.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      uscita.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      uscita.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      uscita.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      uscita.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      uscita.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      uscita.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      uscita.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return Segreto(std::move(uscita));
}

VoceCredenziale voce_credenziale(std::string servizio, std::string utente) {
  if (utente.size() > massimo_utente_credenziale) {
    throw ErroreCredenziale("nome utente della credenziale troppo lungo");
  }
  VoceCredenziale voce{std::move(servizio), std::move(utente)};
  // The length as nome() builds it: the user, one full stop, the service.
  std::size_t nome = voce.utente.size() + 1 + voce.servizio.size();
  if (voce.servizio.empty() || nome > massimo_nome_credenziale) {
    throw ErroreCredenziale("nome della credenziale vuoto o troppo lungo");
  }
  if (!utf8_valido(voce.servizio) || !utf8_valido(voce.utente)) {
    throw ErroreCredenziale("nome della credenziale non è un testo UTF-8 valido");
  }
  return voce;
}

void scrivi_credenziale(DepositoSegreti &deposito, const VoceCredenziale &voce,
                        std::string_view testo) {
  Segreto byte = utf8_in_utf16le(testo);
  // The limit applies to the encoded bytes: 1280 ASCII characters make 2560 bytes and pass, 1281
  // fail. `byte` is wiped when the exception unwinds.
  if (byte.byte().size() > massimo_segreto_credenziale) {
    throw ErroreCredenziale("segreto troppo lungo per il deposito sicuro");
  }
  auto esito = deposito.scrivi(voce.servizio, voce.utente, voce.nome(), byte.byte());
  if (esito.stato != EsitoSegreto::Stato::fatto) throw ErroreCredenziale(esito.errore);
}

std::optional<Segreto> leggi_credenziale(DepositoSegreti &deposito, const VoceCredenziale &voce) {
  auto lettura = deposito.leggi(voce.servizio, voce.utente);
  switch (lettura.stato) {
  case LetturaSegreto::Stato::assente:
    return std::nullopt;
  case LetturaSegreto::Stato::errore:
    throw ErroreCredenziale(lettura.errore);
  case LetturaSegreto::Stato::trovato:
    break;
  }
  // A failed decode throws; the store's copy in `lettura` is wiped when it goes out of scope.
  return utf16le_in_utf8(lettura.segreto.byte());
}

bool cancella_credenziale(DepositoSegreti &deposito, const VoceCredenziale &voce) {
  auto esito = deposito.cancella(voce.servizio, voce.utente);
  if (esito.stato == EsitoSegreto::Stato::errore) throw ErroreCredenziale(esito.errore);
  // `assente` means there was no entry, so the answer is false.
  return esito.stato == EsitoSegreto::Stato::fatto;
}

} // namespace morvel
