import { beforeAll, describe, expect, it } from "vitest";
import { codificaUtf8, sodioPronto } from "../../engine/cripto";
import { esaminaFile, massimoTesto, type Verdetto } from "./esame-file";
import {
  bloccoNuovaVersione,
  conBitRovesciato,
  conCodaTagliata,
  conCornici,
  conLunghezzaRovinata,
  contenitore,
  lapide,
  segmento,
  testata,
} from "./prova-verifica";

beforeAll(async () => {
  await sodioPronto();
  process.env.TZ = "UTC";
});

describe("esaminaFile", () => {
  const sano = () => [testata(), segmento(1), segmento(2)];
  const casi: Array<{
    caso: string;
    dati: () => Uint8Array;
    nome?: string;
    verdetto: Verdetto;
    sintesi: string;
    righe: string[];
  }> = [
    {
      caso: "a sound Bunch",
      dati: () => contenitore(sano()),
      nome: "Casa.morvel",
      verdetto: "bunch",
      sintesi: "Bunch «Casa» (2 segmenti)",
      righe: [
        "3 blocchi sani (3 distinti): 2 segmenti, 0 depositi, 0 accessi di utenti, 0 altri.",
        "Bunch «Casa», identificativo AAAAAAAAAAAAAAAAAAAAAA, creato il 04/03/2026 10:20; Argon2id ops=3, mem=128 MiB.",
      ],
    },
    {
      caso: "a repeated frame is still sound",
      dati: () => conCornici([...sano(), segmento(1)]),
      verdetto: "bunch",
      sintesi: "Bunch «Casa» (2 segmenti)",
      righe: ["4 blocchi sani (3 distinti): 2 segmenti, 0 depositi, 0 accessi di utenti, 0 altri."],
    },
    {
      caso: "a sound block of a newer version is no damage",
      dati: () => conCornici([...sano(), bloccoNuovaVersione]),
      verdetto: "bunch",
      sintesi: "Bunch «Casa» (2 segmenti)",
      righe: [
        "1 blocco di una versione più nuova di morvel (impronta giusta, nome che questa versione non conosce): questa versione non lo legge, ma non è guasto.",
      ],
    },
    {
      caso: "a torn tail",
      dati: () => conCodaTagliata(contenitore(sano()), segmento(3)),
      verdetto: "bunch-danneggiato",
      sintesi: "Bunch «Casa» con 1 problema (vedi Verifica e ripara)",
      righe: [/c'è una scrittura interrotta \(\d+ byte\): si può tagliare/.source],
    },
    {
      caso: "a flipped bit",
      dati: () => conBitRovesciato(sano(), 1),
      verdetto: "bunch-danneggiato",
      sintesi: "Bunch «Casa» con 1 problema (vedi Verifica e ripara)",
      righe: [
        "1 blocco guasto (impronta sbagliata o nome non valido): saltato, gli altri sono salvi.",
      ],
    },
    {
      caso: "a damaged length in the middle",
      dati: () => conLunghezzaRovinata(sano(), 1),
      verdetto: "bunch-danneggiato",
      sintesi: "Bunch «Casa» con 2 problemi (vedi Verifica e ripara)",
      righe: [/In mezzo al file ci sono byte rovinati/.source],
    },
    {
      caso: "a tombstone, whose trailing zeros are no problem",
      dati: lapide,
      verdetto: "lapide",
      sintesi: "Lapide del Bunch cancellato «Casa»",
      righe: [
        "È una LAPIDE: il Bunch «Casa» è stato cancellato da «Portatile» il 06/05/2026 07:08.",
      ],
    },
    {
      caso: "no header, no segment, a name without the extension",
      dati: () => contenitore([segmento(1)]),
      nome: "Casa.bak",
      verdetto: "bunch-danneggiato",
      sintesi: "File di morvel senza testata valida",
      righe: [
        "Il nome non finisce in .morvel: forse rinominato o dimenticato.",
        /^Manca la testata \(morvel\.json\)/.source,
      ],
    },
    {
      caso: "a header that fails its check",
      dati: () => contenitore([{ nome: "morvel.json", dati: codificaUtf8('{"formato":"x"}') }]),
      verdetto: "bunch-danneggiato",
      sintesi: "File di morvel senza testata valida",
      righe: ["Testata non valida: Formato non riconosciuto: x."],
    },
    {
      caso: "an empty Bunch",
      dati: () => contenitore([testata()]),
      verdetto: "bunch",
      sintesi: "Bunch «Casa» (0 segmenti)",
      righe: [/^Nessun segmento: il Bunch è vuoto/.source],
    },
    {
      caso: "a lone header of the folder format",
      dati: () => testata().dati,
      nome: "morvel.json",
      verdetto: "testata",
      sintesi: "Testata del Bunch «Casa» (senza dati: cerca la cartella «seg» accanto)",
      righe: [
        "È una testata morvel (morvel.json): Bunch «Casa», creato il 04/03/2026 10:20.",
        "Da sola non contiene login: è la parte pubblica di una replica a cartella (formato vecchio).",
      ],
    },
    {
      caso: "a JSON export",
      dati: () =>
        codificaUtf8(
          JSON.stringify([
            { title: "Posta", username: "a", password: "p" },
            { title: "Banca", username: "b", password: "q" },
          ]),
        ),
      verdetto: "esportazione",
      sintesi: "Esportazione JSON importabile (2 login)",
      righe: [/^Esportazione JSON: 2 login leggibili su \d+ righe\.$/.source],
    },
    {
      caso: "a renamed file that is no Bunch",
      dati: () => new Uint8Array([0, 1, 2, 3, 250]),
      nome: "x.MORVEL",
      verdetto: "non-bunch",
      sintesi: "Non è un Bunch di morvel",
      righe: [
        "Non comincia con la firma «MORVEL-F1» dei file di morvel.",
        /^Il nome finisce in \.morvel ma il contenuto non è di morvel/.source,
      ],
    },
    {
      caso: "text with a control character",
      dati: () => codificaUtf8('[{"title":"a"}]\u0001'),
      verdetto: "non-bunch",
      sintesi: "Non è un Bunch di morvel",
      righe: [],
    },
  ];
  it.each(casi)("$caso", ({ dati, nome, verdetto, sintesi, righe }) => {
    const e = esaminaFile(dati(), nome);
    expect(e.verdetto).toBe(verdetto);
    expect(e.sintesi).toBe(sintesi);
    expect(e.dettagli[0]).toBe(
      "File" + (nome !== undefined ? ` «${nome}»` : "") + `: ${e.dimensione} byte.`,
    );
    for (const r of righe)
      expect(e.dettagli.some((d) => d === r || new RegExp(r).test(d))).toBe(true);
  });

  it("leaves a text above 64 MiB undecoded", () => {
    const grande = new Uint8Array(massimoTesto + 1).fill(0x20);
    expect(esaminaFile(grande).verdetto).toBe("non-bunch");
  });

  it("reads another Bunch's file as that Bunch, with its own id", () => {
    const e = esaminaFile(contenitore([testata("B".repeat(22), "Altro")]));
    expect(e.testata?.id).toBe("B".repeat(22));
    expect(e.sintesi).toBe("Bunch «Altro» (0 segmenti)");
  });
});
