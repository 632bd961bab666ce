// The transfer file: the whole encrypted Bunch in one file, to carry to
// another device by hand. It opens only with the password, which must never
// travel with it.

import { inApp, inAppAndroid, salvaConNome } from "../../engine/luoghi";
import { driveDisponibile } from "../../integrations";
import { gestoreCompleto, type Interfaccia, type VoceVista } from "../guscio";
import { chiediConferma, scaricaFile, traduci } from "../kit";
import { nomeFileBunch } from "./nomi-file";

interface GestoreTrasferimento {
  fileDiTrasferimento(id: string): Promise<Uint8Array>;
}

/** Whether the manager can make a transfer file. */
export function puoFareTrasferimento(g: Interfaccia["gestore"]): boolean {
  return (
    gestoreCompleto(g) &&
    typeof (g as Partial<GestoreTrasferimento>).fileDiTrasferimento === "function"
  );
}

/** Kibibytes rounded up, as the notice says the size. */
export function kibArrotondati(byte: number): number {
  return Math.ceil(byte / 1024);
}

/**
 * Every path a registered replica lives at: saving over one would replace
 * that replica's blocks with a copy, so the save refuses them.
 */
export function percorsiDiRepliche(
  voci: readonly { copie: readonly { rif?: unknown }[] }[],
): string[] {
  return voci.flatMap((v) =>
    v.copie.map((c) => c.rif).filter((r): r is string => typeof r === "string" && r !== ""),
  );
}

function messaggio(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}

/** Makes the transfer file of a Bunch and saves it (app) or downloads it (browser). */
export async function fileDiTrasferimentoDialogo(ui: Interfaccia, v: VoceVista): Promise<void> {
  if (inAppAndroid()) {
    ui.avviso(
      traduci("Sul telefono usa Google Drive: crea una replica su Drive e condividi il suo ID."),
    );
    return;
  }
  const g = ui.gestore;
  if (!puoFareTrasferimento(g)) return;
  const si = await chiediConferma(
    traduci("Creare un file di trasferimento?"),
    driveDisponibile()
      ? traduci(
          "È il Bunch intero, cifrato, in un solo file: si legge solo con la password. Puoi mandarlo per posta, in chat o su una chiavetta, ma la password MAI insieme al file: dilla a voce. Sull'altro dispositivo: «Aggiungi una replica esistente» → il file. Poi crea lì una replica ponte (Google Drive), altrimenti le due copie si allontanano.",
        )
      : traduci(
          "È il Bunch intero, cifrato, in un solo file: si legge solo con la password. Puoi mandarlo per posta, in chat o su una chiavetta, ma la password MAI insieme al file: dilla a voce. Sull'altro dispositivo: «Aggiungi una replica esistente» → il file. Poi crea lì una replica ponte (per esempio in una cartella condivisa), altrimenti le due copie si allontanano.",
        ),
    traduci("Crea il file"),
    false,
    "upload_file",
  );
  if (!si) return;
  try {
    const t = g as unknown as GestoreTrasferimento;
    const dati = await ui.conGesto(() => t.fileDiTrasferimento(v.id));
    const nome = nomeFileBunch(v.etichetta);
    const kb = kibArrotondati(dati.length);
    if (inApp()) {
      const percorso = await salvaConNome(
        traduci("Dove salvo il file di trasferimento?"),
        nome,
        "morvel",
        dati,
        percorsiDiRepliche(g.registro.cassaforti()),
      );
      if (percorso === null) return;
      ui.avviso(
        traduci(
          "File di trasferimento salvato: {0} ({1} KB). Mandalo, ma la password mai insieme.",
          percorso,
          kb,
        ),
        undefined,
        10_000,
      );
    } else {
      scaricaFile(nome, dati);
      ui.avviso(
        traduci(
          "File di trasferimento scaricato: {0} ({1} KB). Mandalo, ma la password mai insieme.",
          nome,
          kb,
        ),
        undefined,
        10_000,
      );
    }
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
  }
}
