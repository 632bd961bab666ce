// The project's lint, run through ESLint's own API on small sources given
// paths inside the tree (nothing is written there): the layers of the engine and of the interface,
// the index rule, and the older rules that keep the engine off the DOM and
// the host's channel in one module. Each case names the rule it expects,
// or none.

import { resolve } from "node:path";
import { ESLint } from "eslint";
import { beforeAll, describe, expect, it } from "vitest";

const radice = resolve(import.meta.dirname, "..");
let eslint: ESLint;

beforeAll(() => {
  // The project's configuration as it stands, without type information:
  // the type checker reads only files on disk, and none of the rules under
  // test needs it.
  eslint = new ESLint({
    cwd: radice,
    overrideConfig: {
      files: ["web/**/*.ts"],
      languageOptions: { parserOptions: { projectService: false } },
      rules: { "@typescript-eslint/no-floating-promises": "off" },
    },
  });
});

async function regoleViolate(percorso: string, codice: string): Promise<string[]> {
  const [esito] = await eslint.lintText(codice, { filePath: resolve(radice, percorso) });
  const messaggi = esito?.messages ?? [];
  const guasti = messaggi.filter((m) => m.fatal === true);
  if (guasti.length > 0) throw new Error(guasti.map((m) => m.message).join("\n"));
  return messaggi.map((m) => m.ruleId ?? "");
}

describe("layers and indexes", () => {
  it.each([
    [
      "a lower engine layer importing a higher one",
      "web/engine/formato/prova-strati.ts",
      'import { Cassaforte } from "../cassaforte";\nexport const x = Cassaforte;\n',
      ["morvel/strati"],
    ],
    [
      "a layer importing the next one up",
      "web/engine/cassaforte/prova-strati.ts",
      'import { Registro } from "../registro";\nexport const x = Registro;\n',
      ["morvel/strati"],
    ],
    [
      "a type-only import going up",
      "web/engine/luoghi/prova-strati.ts",
      'import type { Registro } from "../registro";\nexport type X = Registro;\n',
      ["morvel/strati"],
    ],
    [
      "the users layer importing the open Bunch",
      "web/engine/utenti/prova-strati.ts",
      'import { Cassaforte } from "../cassaforte";\nexport const x = Cassaforte;\n',
      ["morvel/strati"],
    ],
    [
      "a re-export going up",
      "web/engine/cripto/prova-strati.ts",
      'export * from "../formato";\n',
      ["morvel/strati"],
    ],
    [
      "a lower layer's file instead of its index",
      "web/engine/cassaforte/prova-strati.ts",
      'import { leggiContenitore } from "../formato/contenitore";\nexport const x = leggiContenitore;\n',
      ["morvel/strati"],
    ],
    [
      "the interface past an engine index",
      "web/ui/prova-strati.ts",
      'import { Cassaforte } from "../engine/cassaforte/cassaforte";\nexport const x = Cassaforte;\n',
      ["morvel/strati"],
    ],
    [
      "a screen past a kit index",
      "web/ui/login/prova-strati.ts",
      'import { creaNodo } from "../kit/nodi";\nexport const x = creaNodo;\n',
      ["morvel/strati"],
    ],
    [
      "the shell importing the screens",
      "web/ui/guscio/prova-strati.ts",
      'import { schermiBunch } from "../bunch";\nexport const x = schermiBunch;\n',
      ["morvel/strati"],
    ],
    [
      "the page's entry past an interface index",
      "web/prova-strati.ts",
      'import { Guscio } from "./ui/guscio/guscio";\nexport const x = Guscio;\n',
      ["morvel/strati"],
    ],
    [
      "a higher layer through the lower one's index",
      "web/engine/sincronia/prova-strati.ts",
      'import { Cassaforte } from "../cassaforte";\nimport { Registro } from "../registro";\nexport const x = [Cassaforte, Registro];\n',
      [],
    ],
    [
      "a module of the same folder by file",
      "web/engine/cassaforte/prova-strati.ts",
      'import { preparaDepositi } from "./depositi";\nexport const x = preparaDepositi;\n',
      [],
    ],
    [
      "the interface through engine indexes",
      "web/ui/bunch/prova-strati.ts",
      'import { Cassaforte } from "../../engine/cassaforte";\nimport { Guscio } from "../guscio";\nexport const x = [Cassaforte, Guscio];\n',
      [],
    ],
  ])("%s", async (_caso, percorso, codice, attese) => {
    expect(await regoleViolate(percorso, codice)).toEqual(attese);
  });
});

describe("test support keeps to the tests", () => {
  it.each([
    [
      "a product module importing the end-to-end tree",
      "web/integrations/prova-strati.ts",
      'import { avvia } from "../e2e/comune/banco.mjs";\nexport const x = avvia;\n',
      ["morvel/sostegno"],
    ],
    [
      "a unit test importing the end-to-end tree",
      "web/integrations/prova-strati.test.ts",
      'import { avvia } from "../e2e/comune/banco.mjs";\nexport const x = avvia;\n',
      ["morvel/sostegno"],
    ],
    [
      "a product module importing test support",
      "web/ui/kit/prova-strati.ts",
      'import { mondoDrive } from "../../prove/drive-di-prova";\nexport const x = mondoDrive;\n',
      ["morvel/sostegno"],
    ],
    [
      "a unit test importing test support",
      "web/integrations/prova-strati.test.ts",
      'import { mondoDrive } from "../prove/drive-di-prova";\nexport const x = mondoDrive;\n',
      [],
    ],
    [
      "test support importing the product",
      "web/prove/prova-strati.ts",
      'import { ClienteDrive } from "../integrations/api-drive";\nexport const x = ClienteDrive;\n',
      [],
    ],
  ])("%s", async (_caso, percorso, codice, attese) => {
    expect(await regoleViolate(percorso, codice)).toEqual(attese);
  });
});

describe("the rules that were there before the layers", () => {
  it.each([
    [
      "the engine importing the interface",
      "web/engine/sincronia/prova-strati.ts",
      'import { Guscio } from "../../ui/guscio";\nexport const x = Guscio;\n',
      ["no-restricted-imports"],
    ],
    [
      "the engine touching the DOM",
      "web/engine/luoghi/prova-strati.ts",
      "export const x = () => document.title;\n",
      ["no-restricted-globals"],
    ],
    [
      "the host's channel named outside its module",
      "web/ui/kit/prova-strati.ts",
      'export const x = "ipc://localhost/";\n',
      ["no-restricted-syntax"],
    ],
    [
      "markup written as text",
      "web/ui/kit/prova-strati.ts",
      'export function x(el: HTMLElement): void {\n  el.innerHTML = "<b>x</b>";\n}\n',
      ["no-restricted-syntax"],
    ],
  ])("%s", async (_caso, percorso, codice, attese) => {
    expect(await regoleViolate(percorso, codice)).toEqual(attese);
  });
});
