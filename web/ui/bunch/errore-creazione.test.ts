import { afterEach, describe, expect, it } from "vitest";
import { impostaLingua } from "../kit";
import { testoCreazioneFallita } from "./errore-creazione";

afterEach(() => impostaLingua("it"));

describe("testoCreazioneFallita", () => {
  const dove = "/srv/chiusa";
  it.each([
    [
      "a folder the user cannot write",
      "Scrittura non riuscita («/srv/chiusa/Personale.morvel»): Permission denied",
      "Creation failed: no permission to write in “/srv/chiusa”.",
    ],
    [
      "a read-only disk",
      "Creazione non riuscita («/media/x»): Read-only file system",
      "Creation failed: no permission to write in “/srv/chiusa”.",
    ],
    [
      "a full disk",
      "Scrittura non riuscita («/srv/chiusa/a.morvel»): No space left on device",
      "Creation failed: no space left in “/srv/chiusa”.",
    ],
    [
      "any other reason keeps its own words",
      "Percorso non valido: x",
      "Creation failed in “/srv/chiusa”: Percorso non valido: x",
    ],
  ])("%s", (_, errore, inglese) => {
    impostaLingua("en");
    expect(testoCreazioneFallita(errore, dove)).toBe(inglese);
    impostaLingua("it");
    expect(testoCreazioneFallita(errore, dove)).toMatch(/^Creazione non riuscita/);
  });
});
