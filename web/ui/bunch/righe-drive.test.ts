import { describe, expect, it, vi } from "vitest";
import type { CopiaVista } from "../guscio";
import { condividiDrive, condivisioneDrive, idDriveDi, riprovaDrive } from "./righe-drive";

function copia(extra: Partial<CopiaVista> = {}): CopiaVista {
  return { id: "c1", tipo: "drive", descrizione: "Casa", rif: "1AbCdEfGhIjK", ...extra };
}

describe("Drive id of a record", () => {
  it.each([
    ["text reference", copia(), "1AbCdEfGhIjK"],
    ["reference holding an id", copia({ rif: { id: "1ZzZzZzZzZz" } }), "1ZzZzZzZzZz"],
    ["blank reference", copia({ rif: "  " }), null],
    ["no reference", copia({ rif: undefined }), null],
    ["not a Drive record", copia({ tipo: "cartella", rif: "/home/a" }), null],
  ])("%s", (_, c, atteso) => {
    expect(idDriveDi(c)).toBe(atteso);
  });
});

describe("Riprova ora on a Drive row", () => {
  const fallita = "Accesso a Google Drive scaduto: permesso da confermare con «Riprova ora».";
  it.each([
    ["failed sync", copia({ ultimoEsito: fallita } as Partial<CopiaVista>), true],
    ["synced", copia({ ultimoEsito: "allineata" } as Partial<CopiaVista>), false],
    ["never synced", copia(), false],
    [
      "failed but dissociated",
      copia({ ultimoEsito: fallita, dissociata: true } as Partial<CopiaVista>),
      false,
    ],
    [
      "failed but a tombstone",
      copia({ ultimoEsito: fallita, lapide: {} } as Partial<CopiaVista>),
      false,
    ],
    ["failed but dead", copia({ ultimoEsito: fallita, morta: true } as Partial<CopiaVista>), false],
    [
      "failed folder replica",
      copia({ tipo: "cartella", ultimoEsito: fallita } as Partial<CopiaVista>),
      false,
    ],
  ])("%s", (_, c, atteso) => {
    expect(riprovaDrive(c)).toBe(atteso);
  });
});

describe("sharing a Drive id", () => {
  const dati = condivisioneDrive(
    "Casa",
    "1AbCdEfGhIjK",
    "https://drive.example/file/d/1AbCdEfGhIjK/view",
  );

  it("names the Bunch and the id, never a password", () => {
    expect(dati.titolo).toBe("Bunch «Casa» su Google Drive");
    expect(dati.testo).toContain("incolla questo ID: 1AbCdEfGhIjK");
    expect(dati.testo).not.toMatch(/password/i);
  });

  const abbandono = Object.assign(new Error("annullato"), { name: "AbortError" });
  it.each([
    ["share sheet works", async () => {}, false],
    ["user dismisses the sheet", () => Promise.reject(abbandono), false],
    ["share sheet fails otherwise", () => Promise.reject(new Error("no")), true],
    ["no share sheet", null, true],
  ])("%s", async (_, condividi, appunti) => {
    const ui = { copia: vi.fn(() => Promise.resolve()) };
    await condividiDrive(ui, dati, condividi, async () => false);
    if (appunti) expect(ui.copia).toHaveBeenCalledWith(`${dati.testo}\n${dati.link}`, false);
    else expect(ui.copia).not.toHaveBeenCalled();
  });

  it("on the phone, its own share sheet takes title, text and link, and nothing else runs", async () => {
    const ui = { copia: vi.fn(() => Promise.resolve()) };
    const sistema = vi.fn(() => Promise.resolve());
    const telefono = vi.fn(() => Promise.resolve(true));
    await condividiDrive(ui, dati, sistema, telefono);
    expect(telefono).toHaveBeenCalledWith(dati.titolo, `${dati.testo}\n${dati.link}`);
    expect(sistema).not.toHaveBeenCalled();
    expect(ui.copia).not.toHaveBeenCalled();
  });
});
