// The page's own cryptography, run once ahead of an unlock. A lock loads the
// interface afresh, so the first unlock after it finds the library's
// functions never run on this page: the engine compiles them on their first
// call, and deriving the opener's identity alone then took several times
// what it takes warm, after the key had already arrived. While the password
// is typed there is time to spare: each primitive an opening calls on the
// page's thread runs once on throwaway random bytes, wiped after.

import { misure } from "../base";
import {
  azzera,
  azzeraIdentita,
  byteCasuali,
  cifraInBase64url,
  decifraCon,
  firmaStaccata,
  hashConChiave,
  identitaDa,
  verificaFirma,
  type Identita,
} from "./primitivi";

// Long enough for the dialog that asks for the password to draw first.
const ATTESA_MS = 200;

let scaldata = false;

/** Runs each primitive of an opening once on this page; later calls do nothing. */
export function scaldaCripto(): void {
  if (scaldata) return;
  scaldata = true;
  const chiave = byteCasuali(misure.chiave);
  let identita: Identita | null = null;
  let sottochiave: Uint8Array | null = null;
  try {
    identita = identitaDa(chiave);
    sottochiave = hashConChiave(chiave, "scalda");
    const messaggio = byteCasuali(256);
    const cifrato = cifraInBase64url(sottochiave, messaggio, "scalda");
    decifraCon(sottochiave, cifrato, "scalda", () => undefined);
    verificaFirma(
      identita.firma.pubblica,
      messaggio,
      firmaStaccata(identita.firma.privata, messaggio),
    );
  } catch {
    // Only a head start: the opening runs the same calls and meets any failure itself.
  } finally {
    azzera(chiave);
    azzera(sottochiave);
    azzeraIdentita(identita);
  }
}

/**
 * Warms the page's cryptography shortly after a password starts being asked
 * for. Answers the function that cancels it when the asking ends first.
 */
export function preparaCripto(): () => void {
  if (scaldata) return () => undefined;
  const timer = setTimeout(scaldaCripto, ATTESA_MS);
  return () => clearTimeout(timer);
}
