// A login's past as the detail shows it: its versions with the ones in
// conflict marked, each attribute's values over time, and which attributes
// every version changed.

import { chiaviAttributi, type ChiaveAttributo, type TestataLogin } from "../formato";
import { ordinate, stato, testataDi, testataLogin } from "./cassaforte-lettura";
import type { OpSegmento, StatoCassaforte } from "./stato-cassaforte";

export interface VoceVersione {
  op: string;
  hlc: string;
  tipo: "scrivi" | "elimina";
  corrente: boolean;
  inConflitto: boolean;
}

export interface VoceStoria {
  v: string;
  t: string;
  op: string;
  corrente: boolean;
}

export function versioni(c: StatoCassaforte, rec: string): VoceVersione[] {
  c.controllaAperta();
  const s = stato(c, rec);
  if (!s) return [];
  return s.ops
    .map((o) => ({
      op: o.id,
      hlc: o.hlc,
      tipo: o.tipo,
      corrente: o === s.corrente,
      inConflitto: !s.linea.has(o.id),
    }))
    .reverse();
}

/** The readable "scrivi" versions with their headers, in order. */
function versioniLeggibili(
  c: StatoCassaforte,
  rec: string,
): { op: OpSegmento; testata: TestataLogin }[] {
  const uscita: { op: OpSegmento; testata: TestataLogin }[] = [];
  for (const op of ordinate(c, rec)) {
    if (op.tipo !== "scrivi") continue;
    try {
      uscita.push({ op, testata: testataDi(c, op) });
    } catch {
      // a version not shared with this user has no history to show
    }
  }
  return uscita;
}

export function storiaAttributo(
  c: StatoCassaforte,
  rec: string,
  chiave: ChiaveAttributo,
): VoceStoria[] {
  c.controllaAperta();
  const voci: VoceStoria[] = [];
  for (const { op, testata } of versioniLeggibili(c, rec)) {
    const a = testata.attr[chiave];
    if (voci.length === 0 || voci.at(-1)!.v !== a.v)
      voci.push({ v: a.v, t: a.t, op: op.id, corrente: false });
  }
  const attuale = testataLogin(c, rec)?.attr[chiave].v;
  for (let i = voci.length - 1; i >= 0; i--) {
    if (voci[i]!.v === attuale) {
      voci[i]!.corrente = true;
      break;
    }
  }
  return voci.reverse();
}

export function attributiCambiati(c: StatoCassaforte, rec: string): Map<string, ChiaveAttributo[]> {
  c.controllaAperta();
  const cambi = new Map<string, ChiaveAttributo[]>();
  let prima: TestataLogin | null = null;
  for (const { op, testata } of versioniLeggibili(c, rec)) {
    const p = prima;
    cambi.set(
      op.id,
      p === null ? [] : chiaviAttributi.filter((k) => p.attr[k].v !== testata.attr[k].v),
    );
    prima = testata;
  }
  return cambi;
}
