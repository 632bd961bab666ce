// Every counted text the screens show, at 0, 1 and 2, in both languages: each
// count takes its own singular or plural, and English is never "1 logins".

import { afterEach, describe, expect, it } from "vitest";
import { riassuntoMappa, testoVista } from "./bunch";
import { testoBloccoInattivo } from "./guscio";
import { contiEsito, impostaLingua, type Lingua } from "./kit";
import {
  domandaImportazione,
  sintesiImportazione,
  testoEsitoImportazione,
  testoEsportati,
  type EsitoLettura,
} from "./scambio";
import { aiutoCodice, testoEsaminati, testoPortati, titoloControllo } from "./sicurezza";
import { testoUscita, testoUscito } from "./utenti";
import { contati } from "./verifica";

afterEach(() => impostaLingua("it"));

const lista = (n: number) => Array.from({ length: n }, (_, i) => String(i));

/** An import read of `n` logins of one element each, `n` of them obsolete, `n` repaired and unreadable rows. */
function lettura(n: number): EsitoLettura {
  return {
    formato: "json",
    voci: lista(n).map((c) => ({
      codice: c,
      se: "crea-o-aggiungi",
      attr: {},
      elementi: [
        { etichetta: "pin", valore: "1", modo: "chiaro", segreto: false, obsoletoDal: "x" },
      ],
    })),
    righe: n,
    riparate: n,
    errori: lista(n).map((_, i) => ({ riga: i + 1, motivo: "x" })),
    campiIgnorati: {},
  } as unknown as EsitoLettura;
}

// [what, the text at n, Italian at 0, 1, 2, English at 0, 1, 2]
const CASI: [string, (n: number) => string, [string, string, string], [string, string, string]][] =
  [
    [
      "an import's outcome",
      (n) =>
        testoEsitoImportazione({ creati: lista(n), aggiornati: lista(n), rifiutati: lista(n) }),
      [
        "Importazione: 0 creati, 0 aggiornati, 0 rifiutati.",
        "Importazione: 1 creato, 1 aggiornato, 1 rifiutato.",
        "Importazione: 2 creati, 2 aggiornati, 2 rifiutati.",
      ],
      [
        "Import: 0 created, 0 updated, 0 refused.",
        "Import: 1 created, 1 updated, 1 refused.",
        "Import: 2 created, 2 updated, 2 refused.",
      ],
    ],
    [
      "a deposit's counts",
      (n) => contiEsito(n, n),
      ["0 creati, 0 aggiornati", "1 creato, 1 aggiornato", "2 creati, 2 aggiornati"],
      ["0 created, 0 updated", "1 created, 1 updated", "2 created, 2 updated"],
    ],
    [
      "the question before an import",
      domandaImportazione,
      ["Importare 0 login?", "Importare un login?", "Importare 2 login?"],
      ["Import 0 logins?", "Import one login?", "Import 2 logins?"],
    ],
    [
      "an import's summary",
      (n) => sintesiImportazione("x.json", lettura(n)),
      [
        "Dal file «x.json» (JSON): 0 login con 0 elementi, di cui 0 obsoleti. I login con lo stesso codice si aggiornano invece di duplicarsi.",
        "Dal file «x.json» (JSON): 1 login con 1 elemento, di cui 1 obsoleto. 1 riga letta con correzioni automatiche. 1 riga illeggibile (riga 1). I login con lo stesso codice si aggiornano invece di duplicarsi.",
        "Dal file «x.json» (JSON): 2 login con 2 elementi, di cui 2 obsoleti. 2 righe lette con correzioni automatiche. 2 righe illeggibili (righe 1, 2). I login con lo stesso codice si aggiornano invece di duplicarsi.",
      ],
      [
        "From the file “x.json” (JSON): 0 logins with 0 items, 0 obsolete of them. Logins with the same code are updated instead of duplicated.",
        "From the file “x.json” (JSON): 1 login with 1 item, 1 obsolete of them. 1 line read with automatic corrections. 1 unreadable line (line 1). Logins with the same code are updated instead of duplicated.",
        "From the file “x.json” (JSON): 2 logins with 2 items, 2 obsolete of them. 2 lines read with automatic corrections. 2 unreadable lines (lines 1, 2). Logins with the same code are updated instead of duplicated.",
      ],
    ],
    [
      "an export's notice",
      (n) => testoEsportati(n, "/tmp/x.zip", "").trim(),
      [
        "Esportati 0 login in /tmp/x.zip.",
        "Esportato un login in /tmp/x.zip.",
        "Esportati 2 login in /tmp/x.zip.",
      ],
      [
        "Exported 0 logins to /tmp/x.zip.",
        "Exported one login to /tmp/x.zip.",
        "Exported 2 logins to /tmp/x.zip.",
      ],
    ],
    [
      "the automatic lock",
      testoBloccoInattivo,
      [
        "Bunch bloccato dopo 0 minuti senza attività.",
        "Bunch bloccato dopo 1 minuto senza attività.",
        "Bunch bloccato dopo 2 minuti senza attività.",
      ],
      [
        "Bunch locked after 0 minutes without activity.",
        "Bunch locked after 1 minute without activity.",
        "Bunch locked after 2 minutes without activity.",
      ],
    ],
    [
      "a sister seen",
      testoVista,
      ["vista oggi", "vista 1 giorno fa", "vista 2 giorni fa"],
      ["seen today", "seen 1 day ago", "seen 2 days ago"],
    ],
    [
      "the replica map's summary",
      (n) => riassuntoMappa({ dispositivi: n, repliche: n, luoghi: n, ponti: n }),
      [
        "0 dispositivi, 0 repliche in 0 luoghi, 0 ponti.",
        "1 dispositivo, 1 replica in 1 luogo, 1 ponte.",
        "2 dispositivi, 2 repliche in 2 luoghi, 2 ponti.",
      ],
      [
        "0 devices, 0 replicas in 0 places, 0 bridges.",
        "1 device, 1 replica in 1 place, 1 bridge.",
        "2 devices, 2 replicas in 2 places, 2 bridges.",
      ],
    ],
    [
      "the login check's heading",
      titoloControllo,
      ["Nessun problema trovato", "1 cosa da sistemare", "2 cose da sistemare"],
      ["No problems found", "1 thing to fix", "2 things to fix"],
    ],
    [
      "what the login check examined",
      (n) => testoEsaminati(n, n),
      [
        "Esaminati: 0 login in uso, 0 password.",
        "Esaminati: 1 login in uso, 1 password.",
        "Esaminati: 2 login in uso, 2 password.",
      ],
      [
        "Examined: 0 logins in use, 0 passwords.",
        "Examined: 1 login in use, 1 password.",
        "Examined: 2 logins in use, 2 passwords.",
      ],
    ],
    [
      "a change of password's logins",
      (n) => testoPortati(n, n),
      [
        "0 login nel Bunch nuovo; 0 login eliminati non portati.",
        "1 login nel Bunch nuovo; 1 login eliminato non portato.",
        "2 login nel Bunch nuovo; 2 login eliminati non portati.",
      ],
      [
        "0 logins in the new Bunch; 0 deleted logins not carried over.",
        "1 login in the new Bunch; 1 deleted login not carried over.",
        "2 logins in the new Bunch; 2 deleted logins not carried over.",
      ],
    ],
    [
      "a recovery code being typed",
      (n) => aiutoCodice("A".repeat(n)),
      ["", "1 carattere su 36", "2 caratteri su 36"],
      ["", "1 character of 36", "2 characters of 36"],
    ],
    [
      "leaving a Bunch, done",
      (n) => testoUscito(n, "Miei").replace(/ (Il vecchio|The old one).*$/, ""),
      [
        "Fatto: il Bunch nuovo «Miei», vuoto, è ora aperto.",
        "Fatto: un login portato nel Bunch nuovo «Miei», ora aperto.",
        "Fatto: 2 login portati nel Bunch nuovo «Miei», ora aperto.",
      ],
      [
        "Done: the new Bunch “Miei”, empty, is now open.",
        "Done: one login carried into the new Bunch “Miei”, now open.",
        "Done: 2 logins carried into the new Bunch “Miei”, now open.",
      ],
    ],
    [
      "leaving a Bunch, the question",
      (n) => testoUscita(n).split(":")[0]!.split(";")[0]!,
      [
        "Non hai login tuoi in questo Bunch",
        "Il login di cui sei il proprietario va in un Bunch nuovo, tutto tuo",
        "I 2 login di cui sei il proprietario vanno in un Bunch nuovo, tutto tuo",
      ],
      [
        "You own no login in this Bunch",
        "The login you own goes into a new Bunch, all yours",
        "The 2 logins you own go into a new Bunch, all yours",
      ],
    ],
  ];

describe("counted texts", () => {
  it.each(
    CASI.flatMap(([cosa, testo, it, en]) => [
      [cosa, "it" as Lingua, testo, it],
      [cosa, "en" as Lingua, testo, en],
    ]),
  )("%s, in %s", (_cosa, lingua, testo, attesi) => {
    impostaLingua(lingua);
    expect([0, 1, 2].map((n) => testo(n))).toEqual(attesi);
  });

  // The check's own words stay Italian in both languages.
  it.each([
    [0, "0 blocchi"],
    [1, "1 blocco"],
    [2, "2 blocchi"],
  ])("the check's log counts %d as %s", (n, atteso) => {
    impostaLingua("en");
    expect(contati(n, "blocco", "blocchi")).toBe(atteso);
  });
});
