// "Cronologia": every save of a login is a version, newest first, and any
// readable one opens read-only. Restoring saves an older version as a new
// one, so the history itself never shrinks.

import type { ChiaveAttributo } from "../../engine/formato";
import { gestoreCompleto, hashDi, type CassaforteVista, type Interfaccia } from "../guscio";
import { apriDialogo, creaIcona, creaNodo, dataOra, linguaAttuale, traduci } from "../kit";
import { attributi } from "./filtro-login";
import { corpoRipristinato, corpoTenuto, righeCronologia } from "./versioni-login";

const messaggio = (e: unknown) => (e instanceof Error ? e.message : String(e));

/** The versions dialog of `rec`. */
export function cronologia(ui: Interfaccia, c: CassaforteVista, rec: string): void {
  const righe = righeCronologia(
    c.versioni?.(rec) ?? [],
    c.attributiCambiati?.(rec) ?? new Map<string, ChiaveAttributo[]>(),
  );
  const lingua = linguaAttuale();
  const titolo = traduci("Cronologia");
  void apriDialogo<void>(
    (chiudi) =>
      creaNodo(
        "div",
        { class: "dialogo cronologia" },
        creaNodo("h2", null, titolo),
        creaNodo(
          "p",
          { class: "sottotitolo" },
          traduci(
            "Ogni salvataggio è una versione. Le versioni «in conflitto» sono state scritte in contemporanea su un'altra replica.",
          ),
        ),
        creaNodo(
          "div",
          { class: "cronologia__elenco" },
          righe.map((r) =>
            creaNodo(
              "button",
              {
                type: "button",
                class: "cronologia__voce",
                disabled: !r.apribile,
                dataset: { op: r.op },
                onclick: () => {
                  chiudi();
                  ui.vai(
                    r.corrente
                      ? hashDi({ vista: "login", rec })
                      : hashDi({ vista: "login", rec, modo: "versione", op: r.op }),
                  );
                },
              },
              creaIcona(r.icona),
              creaNodo(
                "span",
                null,
                creaNodo(
                  "span",
                  { class: "cronologia__data" },
                  dataOra(new Date(r.ms).toISOString(), lingua),
                ),
                creaNodo(
                  "span",
                  { class: "cronologia__stato" },
                  traduci(r.stato),
                  r.cambiati.length > 0 &&
                    " · " +
                      traduci(
                        "cambiati: {0}",
                        r.cambiati.map((k) => traduci(attributi[k].titolo)).join(", "),
                      ),
                ),
              ),
            ),
          ),
        ),
        creaNodo(
          "div",
          { class: "dialogo__azioni" },
          creaNodo(
            "button",
            { type: "button", class: "btn btn--pieno", onclick: () => chiudi() },
            traduci("Chiudi"),
          ),
        ),
      ),
    { etichetta: titolo },
  );
}

/**
 * Saves the version `op` (none: the current one, or for a deleted login its
 * last written one) as the login's new version. Elements written since stay,
 * as obsolete. Does nothing when the version cannot be read.
 */
export async function ripristinaVersione(
  ui: Interfaccia,
  c: CassaforteVista,
  rec: string,
  op?: string,
): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return;
  let testata;
  let corpo;
  let attuale;
  try {
    testata =
      c.testataLogin !== undefined
        ? c.testataLogin(rec, op)
        : op === undefined
          ? (c.elenco(true).find((v) => v.rec === rec)?.testata ?? null)
          : null;
    corpo = c.corpo(rec, op);
    attuale = op === undefined ? corpo : c.corpo(rec);
  } catch {
    return;
  }
  if (testata === null || corpo === null) return;
  try {
    await g.salva(
      rec,
      structuredClone(testata),
      corpoRipristinato(corpo, attuale, new Date().toISOString()),
    );
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
    return;
  }
  ui.avviso(traduci("Ripristinato."));
  ui.vai(hashDi({ vista: "login", rec }));
}

/**
 * Settles conflicting versions in favour of the current one: their elements
 * the current body lacks stay, as obsolete, and the save names them as
 * merged, so the login has no conflict afterwards. Does nothing when a
 * version cannot be read.
 */
export async function tieniQuesta(ui: Interfaccia, c: CassaforteVista, rec: string): Promise<void> {
  const g = ui.gestore;
  if (!gestoreCompleto(g)) return;
  const ops = (c.versioni?.(rec) ?? []).filter((v) => v.inConflitto).map((v) => v.op);
  const ora = new Date().toISOString();
  let testata;
  let corpo;
  try {
    testata = c.testataLogin?.(rec) ?? c.elenco().find((v) => v.rec === rec)?.testata ?? null;
    corpo = c.corpo(rec);
    if (testata === null || corpo === null) return;
    corpo = corpoTenuto(
      corpo,
      ops.map((op) => c.corpo(rec, op)),
      ora,
    );
  } catch {
    return;
  }
  try {
    await g.salva(rec, structuredClone(testata), corpo, ops, { sottofondo: true });
  } catch (e) {
    ui.avviso(traduci("Non riuscito: {0}", messaggio(e)));
    return;
  }
  ui.avviso(traduci("Conflitto risolto: tenuta la versione corrente."));
  ui.ridisegna();
}
