import { describe, expect, it } from "vitest";
import type { CopiaVista, VoceVista } from "../guscio";
import {
  chipRiga,
  chipScheda,
  comandiScheda,
  testoReplicaUnica,
  valoriRiga,
  valoriScheda,
  vociRiga,
  vociScheda,
  type Capacita,
  type ContestoScheda,
} from "./valori-scheda";

const ORA = Date.parse("2026-06-15T12:00:00Z");
const fa = (g: number) => new Date(ORA - g * 86_400_000).toISOString();

const c = (id: string, altro: Partial<CopiaVista> = {}): CopiaVista => ({
  id,
  tipo: "disco",
  descrizione: id,
  formato: "file",
  idGlobale: "g-" + id,
  ...altro,
});
const voce = (copie: CopiaVista[], altro: Partial<VoceVista> = {}): VoceVista => ({
  id: "B",
  etichetta: "Casa",
  copie,
  ...altro,
});
const ctx = (altro: Partial<ContestoScheda> = {}): ContestoScheda => ({
  aperta: null,
  attesa: 0,
  copiaAttuale: null,
  ora: ORA,
  ...altro,
});

describe("the card", () => {
  it.each([
    ["only a tombstone", [c("a", { lapide: {} })], ctx(), "Cancellato altrove", false, true],
    ["no replica record", [], ctx(), "Allineata", true, false],
    [
      "open with waiting replicas",
      [c("a"), c("b")],
      ctx({ aperta: "B", attesa: 2 }),
      "Aperto",
      false,
      true,
    ],
    [
      "closed with two waiting",
      [c("a"), c("b")],
      ctx({ attesa: 2 }),
      "{0} da allineare",
      true,
      true,
    ],
  ])("%s", (_, copie, contesto, chip, apri, mappa) => {
    const x = valoriScheda(voce(copie), contesto);
    expect(chipScheda(x).testo).toBe(chip);
    expect(comandiScheda(x, voce(copie))).toMatchObject({ apri, mappa });
  });

  const tutto: Capacita = {
    rinomina: true,
    sincronizza: true,
    creaReplica: true,
    deposita: true,
    esporta: true,
    sistema: true,
    depositi: true,
    attivaUtenti: true,
    utentiAttivi: false,
    verifica: true,
    controlli: true,
    cancella: true,
  };
  // A tombstone found here means the Bunch was deleted elsewhere: offering
  // to replicate it (banner, "Nuova replica", menu) would undo that decision.
  it.each([
    ["one active, one dissociated", [c("a"), c("b", { dissociata: true })], true, false, true],
    ["one active beside a tombstone", [c("a"), c("t", { lapide: {} })], false, false, false],
    ["two active", [c("a"), c("b")], false, true, true],
    [
      "two active beside a tombstone",
      [c("a"), c("b"), c("t", { lapide: {} })],
      false,
      false,
      false,
    ],
  ])("replica offers: %s", (_, copie, unica, nuovaReplica, menu) => {
    const v = voce(copie);
    const x = valoriScheda(v, ctx({ aperta: "B" }));
    expect(comandiScheda(x, v)).toMatchObject({ unica, nuovaReplica });
    expect(vociScheda(x, tutto).includes("crea-replica")).toBe(menu);
  });

  const oggi: Capacita = {
    ...tutto,
    creaReplica: false,
    deposita: false,
    esporta: false,
    sistema: false,
    depositi: false,
    attivaUtenti: false,
    verifica: false,
    controlli: false,
    cancella: false,
  };
  it.each([
    [
      "open, everything there",
      "B",
      tutto,
      [
        "rinomina",
        "sincronizza",
        "crea-replica",
        "deposita",
        "esporta",
        "sistema",
        "depositi",
        "attiva-utenti",
        "verifica",
        "controllo-login",
        "chiave-recupero",
        "cambia-password",
        "cancella",
      ],
    ],
    [
      "closed, everything there",
      null,
      tutto,
      ["rinomina", "sincronizza", "crea-replica", "deposita", "esporta", "verifica", "cancella"],
    ],
    [
      "open, users active",
      "B",
      { ...tutto, utentiAttivi: true },
      [
        "rinomina",
        "sincronizza",
        "crea-replica",
        "deposita",
        "esporta",
        "sistema",
        "depositi",
        "verifica",
        "controllo-login",
        "chiave-recupero",
        "cambia-password",
        "cancella",
      ],
    ],
    ["open, today's engine", "B", oggi, ["rinomina", "sincronizza"]],
  ])("menu: %s", (_, aperta, cap, attese) => {
    expect(vociScheda(valoriScheda(voce([c("a")]), ctx({ aperta })), cap)).toEqual(attese);
  });

  it.each([
    [c("a", { tipo: "drive" }), true, "su Google Drive"],
    [c("a", { tipo: "browser" }), true, "Crea una replica su Google Drive o in un file."],
    [c("a", { tipo: "browser" }), false, "Crea una replica in un file."],
    [c("a", { rif: "/Users/io/Dropbox/x.morvel" }), true, "in una cartella sincronizzata"],
    [c("a", { rif: "/Volumes/Disco/x.morvel" }), true, "(per esempio su Google Drive)"],
    // A build without Drive proposes no Drive.
    [c("a", { rif: "/Volumes/Disco/x.morvel" }), false, "(per esempio su un altro disco"],
  ])("single-replica text %#", (copia, drive, parte) => {
    const discoDi = (p: string) => (p.includes("Dropbox") ? null : "Disco");
    expect(testoReplicaUnica(copia, discoDi, drive)).toContain(parte);
  });
});

describe("a replica row", () => {
  const riga = (
    copia: CopiaVista,
    altre: CopiaVista[] = [c("z")],
    contesto = ctx(),
    altro: Partial<VoceVista> = {},
  ) => {
    const v = voce([copia, ...altre], altro);
    const r = valoriRiga(v, copia, contesto);
    return { r, chip: chipRiga(copia, r).map((x) => x.testo) };
  };

  it.each([
    [
      "waiting, last synced 3 days ago",
      c("a", { daAllineare: true, ultimoAllineamento: fa(3) }),
      ["non vista da {0} giorno", "ultima volta {0}"],
    ],
    [
      "the same, dissociated",
      c("a", { daAllineare: true, ultimoAllineamento: fa(3), dissociata: true }),
      ["Dissociata"],
    ],
    [
      "waiting, synced today",
      c("a", { daAllineare: true, ultimoAllineamento: fa(0) }),
      ["Da allineare"],
    ],
    [
      "synced once, removable",
      c("a", { ultimoAllineamento: fa(0), occasionale: true }),
      ["Allineata {0}", "Rimovibile"],
    ],
    ["never synced", c("a"), ["Mai allineata"]],
    ["dead", c("a", { morta: true, dissociata: true }), ["Dichiarata morta"]],
    ["tombstone", c("a", { lapide: {}, morta: true }), ["Lapide: Bunch cancellato altrove"]],
  ])("chips: %s", (_, copia, attese) => {
    expect(riga(copia).chip).toEqual(attese);
  });

  it.each([
    ["Safari", "safari", ["Mai allineata", "Safari può cancellarla", "In uso"]],
    ["persistent storage", "persistente", ["Mai allineata", "Persistente", "In uso"]],
    ["storage that may go", "non-persistente", ["Mai allineata", "Non persistente", "In uso"]],
    ["a browser that has not said", null, ["Mai allineata", "In uso"]],
  ] as const)("a browser replica with %s shows it before «In uso»", (_, p, attese) => {
    const copia = c("a", { tipo: "browser" });
    const r = valoriRiga(voce([copia, c("z")]), copia, ctx({ aperta: "B", copiaAttuale: "a" }));
    expect(chipRiga(copia, r, p).map((x) => x.testo)).toEqual(attese);
    // A replica elsewhere than in the browser never shows it.
    const disco = c("a");
    expect(
      chipRiga(disco, valoriRiga(voce([disco, c("z")]), disco, ctx()), p).map((x) => x.testo),
    ).toEqual(["Mai allineata"]);
  });

  it("shows the only replica, the preferred one and the one in use", () => {
    expect(riga(c("a"), []).chip).toEqual(["Unica replica"]);
    expect(riga(c("a"), [c("z")], ctx(), { copiaPreferita: "a" }).chip).toEqual([
      "Mai allineata",
      "Preferita",
    ]);
    // Preferred means nothing with a single active replica.
    expect(
      riga(c("a"), [c("z", { dissociata: true })], ctx(), { copiaPreferita: "a" }).chip,
    ).toEqual(["Unica replica"]);
    expect(riga(c("a"), [c("z")], ctx({ aperta: "B", copiaAttuale: "a" })).chip).toEqual([
      "Mai allineata",
      "In uso",
    ]);
  });

  const cap = {
    registro: true,
    dissocia: true,
    morta: true,
    decideMorte: true,
    converti: true,
    togli: true,
    cancella: true,
  };
  it.each([
    ["the only one", c("a"), [], ctx(), ["rimovibile", "preferisci", "togli"]],
    [
      "the one in use: the manager judges dissociating it",
      c("a"),
      [c("z")],
      ctx({ aperta: "B", copiaAttuale: "a" }),
      ["rimovibile", "preferisci", "dissocia", "togli"],
    ],
    [
      "another one",
      c("a"),
      [c("z"), c("y")],
      ctx(),
      ["rimovibile", "morta", "preferisci", "dissocia", "togli", "cancella"],
    ],
    [
      "a dead one",
      c("a", { morta: true, dissociata: true }),
      [c("z"), c("y")],
      ctx(),
      ["viva", "riassocia", "togli", "cancella"],
    ],
    [
      "a folder",
      c("a", { formato: undefined, tipo: "cartella" }),
      [c("z")],
      ctx(),
      ["rimovibile", "morta", "converti", "preferisci", "dissocia", "togli"],
    ],
    [
      "a dissociated one",
      c("a", { dissociata: true }),
      [c("z"), c("y")],
      ctx(),
      ["rimovibile", "morta", "riassocia", "togli", "cancella"],
    ],
  ])("menu: %s", (_, copia, altre, contesto, attese) => {
    expect(vociRiga(copia, riga(copia, altre, contesto).r, cap)).toEqual(attese);
  });

  // The manager keeps a live replica beside the one in use: the item shows
  // only where that holds, in use known (open) or still to be chosen (closed).
  const aperto = ctx({ aperta: "B", copiaAttuale: "z" });
  it.each<[string, CopiaVista[], ContestoScheda, boolean]>([
    ["two replicas, the other in use", [c("z")], aperto, false],
    ["two replicas, closed", [c("z")], ctx(), false],
    ["three replicas, one in use", [c("z"), c("y")], aperto, true],
    ["three replicas, closed", [c("z"), c("y")], ctx(), true],
    ["three, the third dissociated", [c("z"), c("y", { dissociata: true })], aperto, false],
    ["three, the third dead", [c("z"), c("y", { morta: true })], aperto, false],
    ["three, the third a tombstone", [c("z"), c("y", { lapide: {} })], aperto, false],
    ["four, closed, one of them dead", [c("z"), c("y"), c("x", { morta: true })], ctx(), true],
  ])("offers deleting a replica: %s → %s", (_, altre, contesto, offerta) => {
    const copia = c("a");
    const voci = vociRiga(copia, riga(copia, altre, contesto).r, cap);
    expect(voci.includes("cancella")).toBe(offerta);
  });

  it("offers neither a dead mark nor a deletion for a hand copy of the replica in use", () => {
    // Both would strike the identity of the replica in use.
    const copia = c("a", { idGlobale: "g-z" });
    const r = riga(copia, [c("z"), c("y")], aperto).r;
    expect(r.identitaInUso).toBe(true);
    expect(vociRiga(copia, r, cap)).toEqual(["rimovibile", "preferisci", "dissocia", "togli"]);
    // The replica in use itself, and a copy while the Bunch is closed, are another matter.
    expect(riga(c("z"), [copia, c("y")], aperto).r.identitaInUso).toBe(false);
    expect(riga(copia, [c("z"), c("y")]).r.identitaInUso).toBe(false);
  });

  it.each([
    ["a live replica", c("a"), ["rimovibile", "preferisci", "dissocia", "togli", "cancella"]],
    [
      "a dead replica",
      c("a", { morta: true, dissociata: true }),
      ["riassocia", "togli", "cancella"],
    ],
  ])("a shared Bunch hides the dead or alive decision from plain users: %s", (_, copia, attese) => {
    const utente = { ...cap, decideMorte: false };
    expect(vociRiga(copia, riga(copia, [c("z"), c("y")]).r, utente)).toEqual(attese);
  });

  it("keeps the replica in use out of the registry-only dissociation", () => {
    const copia = c("a");
    const r = riga(copia, [c("z")], ctx({ aperta: "B", copiaAttuale: "a" })).r;
    expect(vociRiga(copia, r, { ...cap, dissocia: false })).not.toContain("dissocia");
  });

  it("offers only the registry's own actions on today's engine", () => {
    const copia = c("a");
    const soloRegistro = {
      registro: true,
      dissocia: false,
      morta: false,
      decideMorte: true,
      converti: false,
      togli: false,
      cancella: false,
    };
    expect(vociRiga(copia, riga(copia).r, soloRegistro)).toEqual([
      "rimovibile",
      "preferisci",
      "dissocia",
    ]);
  });
});
