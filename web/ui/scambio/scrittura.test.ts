import { describe, expect, it } from "vitest";
import { testataVuota, type CorpoLogin, type Elemento } from "../../engine/formato";
import {
  dataEsportazione,
  esportaJson,
  esportaXml,
  idEsportato,
  ordinaPerCodice,
  type VoceEsportazione,
} from "./scrittura";

// Times built in local time, so the expected texts hold in any time zone.
const T1 = new Date(2024, 0, 2, 3, 4, 5).toISOString();
const T2 = new Date(2025, 11, 31, 23, 59, 0).toISOString();

function elemento(e: Partial<Elemento>): Elemento {
  return {
    id: "e",
    etichetta: "password",
    valore: "",
    modo: "chiaro",
    segreto: true,
    nota: "",
    inserito: T1,
    ...e,
  };
}

function voce(codice: string, corpo: CorpoLogin, cambia?: (v: VoceEsportazione) => void) {
  const testata = { ...testataVuota(T1), codice, modificato: T2 };
  const v: VoceEsportazione = { testata, corpo };
  cambia?.(v);
  return v;
}

const fixture: VoceEsportazione[] = [
  voce(
    "007",
    {
      v: 2,
      elementi: [
        elemento({ valore: 'a<b>&"c', modo: "mnemonico", nota: "vecchia", obsoletoDal: T2 }),
        elemento({ etichetta: "utente", valore: "ugo", segreto: false }),
      ],
    },
    (v) => {
      v.testata.attr.descrizione.v = "Banca & Co";
      v.testata.attr.entita.v = "persona";
      v.testata.attr.paroleChiave.v = "banca conto";
      v.testata.obsoleto = { dal: T2, dichiarato: T2 };
    },
  ),
  voce("7", { v: 2, elementi: [] }, (v) => {
    v.testata.obsoleto = { dichiarato: T2 };
  }),
];

describe("export texts", () => {
  it.each([
    ["7", 7],
    ["0", 0],
    ["007", "007"],
    ["123456789012345", 123456789012345],
    ["1234567890123456", "1234567890123456"],
    ["banca-1", "banca-1"],
  ])("code %j is written as %j", (codice, atteso) => {
    expect(idEsportato(codice)).toBe(atteso);
  });

  it("writes dates in local time, or null", () => {
    expect(dataEsportazione(T1)).toBe("2024-01-02 03:04:05");
    expect(dataEsportazione(undefined)).toBeNull();
    expect(dataEsportazione("non una data")).toBeNull();
  });

  it("sorts codes with numbers as numbers", () => {
    const v = ["10", "9", "b", "A", "007"].map((c) => voce(c, { v: 2, elementi: [] }));
    expect(ordinaPerCodice(v).map((x) => x.testata.codice)).toEqual(["007", "9", "10", "A", "b"]);
  });

  it("writes the JSON list", () => {
    const righe = JSON.parse(esportaJson(fixture)) as Array<Record<string, unknown>>;
    expect(esportaJson(fixture).endsWith("}\n]\n")).toBe(true);
    expect(Object.keys(righe[0]!)).toEqual([
      "id",
      "descrizione",
      "organizzazione",
      "utente",
      "entita_soggetto",
      "tipo_istanza",
      "url_di_accesso",
      "url_documentazione",
      "secondo_livello_di_sicurezza",
      "istruzioni_di_apertura",
      "parole_chiave",
      "note",
      "creato",
      "ultima_variazione",
      "obsoleto",
      "obsoleto_dal",
      "elementi",
    ]);
    expect(righe[0]).toMatchObject({
      id: "007",
      descrizione: "Banca & Co",
      entita_soggetto: "persona",
      creato: "2024-01-02 03:04:05",
      ultima_variazione: "2025-12-31 23:59:00",
      obsoleto: true,
      obsoleto_dal: "2025-12-31 23:59:00",
      elementi: [
        {
          etichetta: "password",
          valore: 'a<b>&"c',
          modo: "mnemonico",
          obsoleto_dal: "2025-12-31 23:59:00",
          nota: "vecchia",
        },
        { etichetta: "utente", valore: "ugo", modo: "chiaro", obsoleto_dal: null, nota: "" },
      ],
    });
    // Obsolete without a date: true, and no date.
    expect(righe[1]).toMatchObject({ id: 7, obsoleto: true, obsoleto_dal: null, elementi: [] });
  });

  it("writes the XML golden text", () => {
    expect(esportaXml(fixture)).toBe(`<?xml version="1.0" encoding="UTF-8"?>
<logins formato="morvel-esportazione/1">
  <login id="007">
    <descrizione>Banca &amp; Co</descrizione>
    <organizzazione/>
    <utente/>
    <entita_soggetto>persona</entita_soggetto>
    <tipo_istanza/>
    <url_di_accesso/>
    <url_documentazione/>
    <secondo_livello_di_sicurezza/>
    <istruzioni_di_apertura/>
    <parole_chiave>banca conto</parole_chiave>
    <note/>
    <creato>2024-01-02 03:04:05</creato>
    <ultima_variazione>2025-12-31 23:59:00</ultima_variazione>
    <obsoleto>true</obsoleto>
    <obsoleto_dal>2025-12-31 23:59:00</obsoleto_dal>
    <elementi>
      <elemento>
        <etichetta>password</etichetta>
        <valore>a&lt;b&gt;&amp;"c</valore>
        <modo>mnemonico</modo>
        <obsoleto_dal>2025-12-31 23:59:00</obsoleto_dal>
        <nota>vecchia</nota>
      </elemento>
      <elemento>
        <etichetta>utente</etichetta>
        <valore>ugo</valore>
        <modo>chiaro</modo>
        <obsoleto_dal/>
        <nota/>
      </elemento>
    </elementi>
  </login>
  <login id="7">
    <descrizione/>
    <organizzazione/>
    <utente/>
    <entita_soggetto/>
    <tipo_istanza/>
    <url_di_accesso/>
    <url_documentazione/>
    <secondo_livello_di_sicurezza/>
    <istruzioni_di_apertura/>
    <parole_chiave/>
    <note/>
    <creato>2024-01-02 03:04:05</creato>
    <ultima_variazione>2025-12-31 23:59:00</ultima_variazione>
    <obsoleto>true</obsoleto>
    <obsoleto_dal/>
    <elementi/>
  </login>
</logins>
`);
  });

  it("escapes the double quote in the id attribute", () => {
    expect(esportaXml([voce('a"b', { v: 2, elementi: [] })])).toContain('<login id="a&quot;b">');
  });

  it.each([
    ["U+0007", "a\u0007b", "valore"],
    ["a lone high surrogate", "a\uD83Db", "valore"],
    ["a lone low surrogate", "\uDE00", "valore"],
    ["U+FFFE", "\uFFFE", "valore"],
  ])("stops the XML export at %s", (_, valore, campo) => {
    const v = voce("1", { v: 2, elementi: [elemento({ valore })] });
    expect(() => esportaXml([v])).toThrow(
      "Carattere non ammesso in XML nel campo «" + campo + "».",
    );
  });

  it("keeps a well-formed pair, tabs and line breaks", () => {
    const v = voce("1", { v: 2, elementi: [elemento({ valore: "😀\t\r\n" })] });
    expect(esportaXml([v])).toContain("<valore>😀\t\r\n</valore>");
  });

  it("names the attribute that holds the bad character", () => {
    const v = voce("1", { v: 2, elementi: [] }, (x) => (x.testata.attr.note.v = "\u0001"));
    expect(() => esportaXml([v])).toThrow("nel campo «note»");
  });
});
