// Our codes against an independent generator: oathtool, from the Debian
// package of the same name (strumenti/dipendenze.sh installs it). Without it
// the comparison is skipped, loudly.

import { execFileSync } from "node:child_process";
import { describe, expect, it } from "vitest";
import { codiceTotp, semeTotp } from "./otp";

function oathtoolPresente(): boolean {
  try {
    execFileSync("oathtool", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

const presente = oathtoolPresente();
if (!presente) {
  console.warn(
    "ATTENZIONE: oathtool non è installato: il confronto dei codici con un generatore " +
      "indipendente è saltato (strumenti/dipendenze.sh lo installa).",
  );
}

// Seconds since the epoch: the start of a period, its last second, a 2^31
// boundary and a time past 2038.
const istanti = [59, 1111111109, 1234567890, 2000000000, 2147483647, 20000000000];

describe.skipIf(!presente)("codiceTotp agrees with oathtool", () => {
  it.each([
    {
      caso: "a labelled base32 seed, with spaces and lower case",
      etichetta: "2FA",
      valore: "jbsw y3dp ehpk 3pxp jbsw y3dp ehpk 3pxp",
      argomenti: ["--totp", "-b", "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP"],
    },
    {
      caso: "an otpauth address with SHA-256, 8 digits and a 60 s period",
      etichetta: "Chiave",
      valore:
        "otpauth://totp/Esempio:anna%40esempio.it?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ" +
        "&algorithm=SHA256&digits=8&period=60&issuer=Esempio",
      argomenti: [
        "--totp=sha256",
        "--digits=8",
        "--time-step-size=60s",
        "-b",
        "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ",
      ],
    },
  ])("$caso", async ({ etichetta, valore, argomenti }) => {
    const seme = semeTotp(etichetta, valore);
    expect(seme).toBeDefined();
    for (const t of istanti) {
      const atteso = execFileSync("oathtool", [...argomenti, "-N", `@${t}`], {
        encoding: "utf8",
      }).trim();
      const { codice } = await codiceTotp(seme!, t * 1000);
      expect(codice, `a t = ${t}`).toBe(atteso);
    }
  });
});
