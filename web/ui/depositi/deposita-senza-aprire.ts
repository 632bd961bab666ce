// Dropping logins into a closed Bunch without its password: the entries
// are sealed to the Bunch's public deposit key, so this device cannot read
// them back, and the next opening by someone who may take them in applies
// them. The file is read with the import's own capped reading.

import { scriviDeposito } from "../../engine/cassaforte";
import { gestoreCompleto, type GestoreCompleto, type Interfaccia, type VoceVista } from "../guscio";
import { chiediConferma, conAvanzamento, plurale, traduci } from "../kit";
import {
  leggiFileImportazione,
  leggiImportazione,
  scegliFileImportazione,
  sintesiImportazione,
} from "../scambio";
import { copieDaProvare, provaLaProssima, troppoPerDeposito } from "./regole-depositi";

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

type Depositante = GestoreCompleto & Required<Pick<GestoreCompleto, "luogoDi" | "dimenticaLuogo">>;

/** The manager, when it hands out replica places. */
export function depositante(g: Interfaccia["gestore"]): Depositante | null {
  return gestoreCompleto(g) &&
    typeof g.luogoDi === "function" &&
    typeof g.dimenticaLuogo === "function"
    ? (g as Depositante)
    : null;
}

/** Reads a chosen file into import entries; null when there is nothing to deposit. */
async function leggiVoci(
  ui: Interfaccia,
): Promise<{ nome: string; voci: unknown[]; sintesi: string } | null> {
  let file;
  try {
    file = await scegliFileImportazione(".tab,.json,.xml,.txt,.gz,.zip");
  } catch (e) {
    ui.avviso(messaggio(e), undefined, 10_000);
    return null;
  }
  if (file === null) return null;
  const nome = file.nome;
  try {
    const letto = await conAvanzamento(traduci("Leggo il file…"), async () => {
      const testo = await leggiFileImportazione(file.byte, nome);
      if (testo === null) return null;
      const byte = new TextEncoder().encode(testo.testo).length;
      return { ...leggiImportazione(testo.testo), byte };
    });
    if (letto === null) return null;
    if (troppoPerDeposito(letto.voci.length, letto.byte)) {
      ui.avviso(
        traduci("Il file è troppo grande per un deposito: importalo aprendo il Bunch."),
        undefined,
        10_000,
      );
      return null;
    }
    return { nome, voci: letto.voci, sintesi: sintesiImportazione(nome, letto) };
  } catch (e) {
    ui.avviso(messaggio(e), undefined, 10_000);
    return null;
  } finally {
    file.byte.fill(0);
  }
}

/** Deposits a chosen file's logins into a Bunch, closed or not, without its password. */
export async function depositaSenzaAprire(ui: Interfaccia, v: VoceVista): Promise<void> {
  const g = depositante(ui.gestore);
  if (g === null) return;
  const letto = await leggiVoci(ui);
  if (letto === null || letto.voci.length === 0) return;
  const ok = await chiediConferma(
    plurale(letto.voci.length, "Depositare un login?", "Depositare {0} login?"),
    letto.sintesi +
      " " +
      traduci(
        "Il deposito si cifra con la chiave pubblica del Bunch: da qui non si potrà più leggerlo. Verrà applicato alla prossima apertura, su qualunque dispositivo.",
      ),
    traduci("Deposita"),
    false,
    "outbox",
  );
  if (!ok) return;
  for (const copia of copieDaProvare(v)) {
    try {
      await ui.conGesto(async () => {
        const luogo = await g.luogoDi(copia);
        // The origin is stored in the Bunch: the system's own words.
        await scriviDeposito(luogo, letto.voci, "importazione: " + letto.nome);
      });
    } catch (e) {
      g.dimenticaLuogo(copia.id);
      if (!provaLaProssima(e)) {
        ui.avviso(traduci("Deposito non riuscito: {0}", messaggio(e)), undefined, 10_000);
        return;
      }
      continue;
    }
    ui.avviso(
      traduci("Deposito scritto in «{0}»: lo porto anche alle altre repliche.", copia.descrizione),
    );
    // The other replicas get it from the background sync; a failure there
    // leaves the deposit where it was written.
    if (typeof g.riallinea === "function") void g.riallinea(v.id).catch(() => undefined);
    return;
  }
  ui.avviso(traduci("Nessuna replica raggiungibile per depositare."));
}
