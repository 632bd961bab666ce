// The date-and-time field "obsoleto dal", shared by the detail's dialogs and
// the editor: something stops being valid when it did, not necessarily now,
// so the field starts from a time the user can move back.

import { campo, creaNodo, traduci, type Campo } from "../kit";

/** A local date-and-time text (minutes) for an ISO time, or "" for none or an invalid one. */
export function perCampoData(iso: string | undefined): string {
  if (!iso) return "";
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "";
  const p = (n: number) => String(n).padStart(2, "0");
  return `${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}T${p(d.getHours())}:${p(d.getMinutes())}`;
}

/** The ISO time of a local date-and-time text; "" for an empty or invalid one. */
export function daCampoData(testo: string): string {
  if (testo.trim() === "") return "";
  const d = new Date(testo);
  return Number.isNaN(d.getTime()) ? "" : d.toISOString();
}

/**
 * The field's value: "" when empty is allowed and the field is blank,
 * otherwise its time, or `ora` when it holds no valid date (a date that
 * cannot be read is taken as "from now", never as "unknown").
 */
export function valoreObsoletoDal(testo: string, vuotoAmmesso: boolean, ora: string): string {
  if (vuotoAmmesso && testo.trim() === "") return "";
  return daCampoData(testo) || ora;
}

export interface CampoObsoletoDal extends Campo {
  input: HTMLInputElement;
  valore(): string;
}

/** The field "obsoleto dal" with id `id`, starting from `iniziale` (none: empty). */
export function campoObsoletoDal(
  id: string,
  iniziale: string | undefined,
  vuotoAmmesso: boolean,
): CampoObsoletoDal {
  const input = creaNodo("input", {
    id,
    type: "datetime-local",
    step: 60,
    value: perCampoData(iniziale),
  });
  const c = campo(traduci("obsoleto dal"), input, {
    aiuto: vuotoAmmesso
      ? traduci("Quando ha smesso di valere: non per forza adesso. Vuoto = data non nota.")
      : traduci("Quando il valore ha smesso di valere: non per forza adesso."),
  });
  return {
    ...c,
    input,
    valore: () => valoreObsoletoDal(input.value, vuotoAmmesso, new Date().toISOString()),
  };
}
