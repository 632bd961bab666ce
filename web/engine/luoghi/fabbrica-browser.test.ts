import { describe, expect, it } from "vitest";
import { ArchivioApriSalva } from "./apri-salva";
import { Fabbrica } from "./fabbrica";
import { CartellaFinta, FileFinto } from "./maniglie-di-prova";

const ambiente = {
  radice: async () => null,
  apriSalva: () => new ArchivioApriSalva({ indexedDB: null, serrature: null }),
  serrature: null,
};

const testoFile = "Permesso sul file non concesso: premi «Apri» per concederlo.";
const testoCartella = "Permesso sulla cartella non concesso: premi «Apri» per concederlo.";

describe("a picked file or folder and its permission", () => {
  it.each<[string, PermissionState, boolean, boolean, boolean]>([
    // stato, puoChiedere, concedeSeChiesto, built
    ["already granted", "granted", false, false, true],
    ["granted when asked inside a gesture", "prompt", true, true, true],
    ["not asked outside a gesture", "prompt", false, true, false],
    ["refused when asked", "prompt", true, false, false],
    ["denied for good", "denied", true, false, false],
  ])("%s", async (_n, permesso, puoChiedere, concede, costruito) => {
    for (const [formato, maniglia, testo] of [
      ["file", new FileFinto("Personale.morvel"), testoFile],
      ["cartella", new CartellaFinta("morvel"), testoCartella],
    ] as const) {
      maniglia.permesso = permesso;
      maniglia.concedeSeChiesto = concede;
      const fabbrica = new Fabbrica(null, ambiente);
      fabbrica.puoChiedere = puoChiedere;
      const apertura = fabbrica.apri({
        tipo: "cartella",
        rif: maniglia,
        descrizione: "Personale.morvel",
        ...(formato === "file" ? { formato } : {}),
      });
      if (costruito) await expect(apertura).resolves.toBeDefined();
      else await expect(apertura).rejects.toThrow(testo);
      // Outside a gesture the browser is never asked.
      if (!puoChiedere) expect(maniglia.permesso).toBe(permesso);
    }
  });

  it("a reference that is no longer a handle asks for the replica again", async () => {
    const fabbrica = new Fabbrica(null, ambiente);
    await expect(
      fabbrica.apri({ tipo: "cartella", rif: { kind: "file" }, formato: "file" }),
    ).rejects.toThrow("Riferimento al file perso: aggiungilo di nuovo.");
  });
});
