// What the open Bunch adds to the check's log: the segments read and held,
// the discarded ones, the logins that do not decrypt. A closed Bunch gets
// the one translated line.

import { traduci } from "../kit";
import type { ApertaVerifica } from "./bersagli";
import { contati, type RegistroVerifica } from "./registro-verifica";

export function registroApertura(registro: RegistroVerifica, aperta: ApertaVerifica | null): void {
  if (aperta === null) {
    registro.scrivi(
      "info",
      traduci(
        "Bunch chiuso: verificati solo i file. Aprilo con la password per controllare anche decifratura e firme.",
      ),
    );
    return;
  }
  const segmenti = aperta.numeroSegmenti ?? 0;
  // Reading the list is what finds the logins that do not decrypt.
  const login = aperta.elenco?.().length ?? 0;
  registro.scrivi(
    "info",
    `Con la password: ${contati(segmenti, "segmento letto", "segmenti letti")}, ${login} login.`,
  );
  let guai = 0;
  for (const [nome, motivo] of aperta.scartati ?? []) {
    guai++;
    registro.scrivi(
      "errore",
      `Segmento ${nome} scartato: ${motivo}. Non lo cancello (potrebbe essere di una versione più nuova o di un altro Bunch).`,
    );
  }
  for (const [nome, motivo] of aperta.inSospeso ?? []) {
    guai++;
    registro.scrivi("avviso", `Segmento ${nome} in sospeso: ${motivo}.`);
  }
  for (const rec of aperta.illeggibili ?? []) {
    guai++;
    registro.scrivi(
      "errore",
      `Login ${rec}: presente ma non si decifra (scritto male o falso): saltato dall'elenco, non cancellato.`,
    );
  }
  if (guai === 0) registro.scrivi("bene", "Tutti i segmenti si decifrano e le firme sono valide.");
}
