import { describe, expect, it } from "vitest";
import type { AvvisoFamiglia } from "../../engine/registro";
import { formaBannerFamiglia } from "./banner-famiglia";

describe("formaBannerFamiglia", () => {
  it.each([
    [{ genere: "isola" }, true, "wifi_off", ["crea", "sistema"], "un'isola"],
    [
      { genere: "ponte-unico", ponte: "Drive · P.morvel" },
      false,
      "info",
      ["crea"],
      "«Drive · P.morvel»",
    ],
    [
      { genere: "dispositivo-assente", nome: "Mac", giorni: 1 },
      false,
      "schedule",
      [],
      "«Mac» non si vede da 1 giorno:",
    ],
    [
      { genere: "dispositivo-assente", nome: "Mac", giorni: 15 },
      false,
      "schedule",
      [],
      "da 15 giorni:",
    ],
    [{ genere: "stesso-disco", disco: "/dev/sda" }, true, "hard_drive", ["crea"], "(/dev/sda)"],
    [{ genere: "da-collegare", quante: 1 }, false, "link", ["sistema"], "C'è 1 replica"],
    [{ genere: "da-collegare", quante: 3 }, false, "link", ["sistema"], "Ci sono 3 repliche"],
  ] as const)("%j", (avviso, attenzione, icona, bottoni, brano) => {
    const f = formaBannerFamiglia(avviso as AvvisoFamiglia);
    expect(f).toMatchObject({ attenzione, icona, bottoni });
    expect(f.testo).toContain(brano);
  });
});
