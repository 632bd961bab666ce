// Web side of the cryptography benchmark: the engine's own functions (over
// the WebAssembly libsodium), printed as "name value" lines that
// cifratura.sh sets beside the native figures.

import {
  byteCasuali,
  cifra,
  decifra,
  derivaChiave,
  improntaHex,
  sodioPronto,
} from "../web/engine/cripto";
import { kdfPredefinito } from "../web/engine/base";

function perUnSecondo(fn: () => void): { volte: number; secondi: number } {
  const inizio = performance.now();
  let volte = 0;
  let ora = inizio;
  do {
    fn();
    volte++;
    ora = performance.now();
  } while (ora - inizio < 1000);
  return { volte, secondi: (ora - inizio) / 1000 };
}

function aead(n: number, nome: string): void {
  const chiave = byteCasuali(32);
  const chiaro = byteCasuali(n);
  let valore = cifra(chiave, chiaro, "ad");
  const c = perUnSecondo(() => {
    valore = cifra(chiave, chiaro, "ad");
  });
  console.log(`cifra_${nome} ${((n * c.volte) / c.secondi / 1e6).toFixed(2)}`);
  const d = perUnSecondo(() => {
    decifra(chiave, valore, "ad");
  });
  console.log(`decifra_${nome} ${((n * d.volte) / d.secondi / 1e6).toFixed(2)}`);
}

await sodioPronto();
aead(1024, "1KiB");
aead(1024 * 1024, "1MiB");
const dati = byteCasuali(1024 * 1024);
const h = perUnSecondo(() => {
  improntaHex(dati);
});
console.log(`blake2b128_1MiB ${((dati.length * h.volte) / h.secondi / 1e6).toFixed(2)}`);
const sale = new Uint8Array(16);
const inizio = performance.now();
for (let i = 0; i < 3; i++) derivaChiave("password", sale, kdfPredefinito.ops, kdfPredefinito.mem);
console.log(`argon2id_predefinito_ms ${((performance.now() - inizio) / 3).toFixed(1)}`);
