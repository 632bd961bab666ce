// The lint rule that holds the layers of the web code, used by
// eslint.config.js as "morvel/strati".
//
// Its options name, for each layered area (web/engine, web/ui), the order of
// its folders, lowest first. A module in one folder of an area may import
// modules of its own folder by file, and folders below its own only through
// their index ("../formato", never "../formato/bunch"); a folder at or
// above its own, never. A module outside a folder (another area, the page's
// entry, the tests' bench) may import a folder only through its index. Type
// imports count like any other: they tie the layers together all the same.
//
// Only relative specifiers are looked at: packages and "node:" modules are
// outside every area.

import { dirname, join, normalize, relative, sep } from "node:path";

/** The folder of `area` that holds `percorso` and the rest of the path inside it, if any. */
function cartellaDi(area, percorso) {
  const dentro = relative(area, percorso);
  if (dentro === "" || dentro.startsWith("..")) return null;
  const [cartella, ...resto] = dentro.split(sep);
  return { cartella, resto: resto.join("/") };
}

/** The visitors that hand `controlla` every module a file imports or re-exports, types included. */
function visitaSorgenti(controlla) {
  return {
    ImportDeclaration: (n) => controlla(n, n.source),
    ExportNamedDeclaration: (n) => controlla(n, n.source),
    ExportAllDeclaration: (n) => controlla(n, n.source),
    ImportExpression: (n) => controlla(n, n.source),
    TSImportType: (n) => controlla(n, n.argument?.literal ?? n.argument),
  };
}

/** @type {import("eslint").Rule.RuleModule} */
export const strati = {
  meta: {
    type: "problem",
    docs: {
      description: "Each folder imports only the folders below it, and only through their index.",
    },
    schema: [
      {
        type: "object",
        properties: {
          radice: { type: "string" },
          aree: {
            type: "object",
            additionalProperties: { type: "array", items: { type: "string" } },
          },
        },
        required: ["radice", "aree"],
        additionalProperties: false,
      },
    ],
    messages: {
      salita:
        "{{da}} sits below {{a}} in {{area}} ({{ordine}}): it may import only the folders below it.",
      indice: 'Import {{area}}/{{a}} through its index ("{{indice}}"), not one of its files.',
    },
  },
  create(context) {
    const { radice, aree } = context.options[0];
    const file = relative(radice, context.filename);

    function controlla(nodo, sorgente) {
      if (!sorgente || typeof sorgente.value !== "string") return;
      const specificatore = sorgente.value;
      if (!specificatore.startsWith(".")) return;
      const bersaglio = normalize(join(dirname(file), specificatore));
      for (const [area, ordine] of Object.entries(aree)) {
        const verso = cartellaDi(area, bersaglio);
        if (verso === null || !ordine.includes(verso.cartella)) continue;
        const da = cartellaDi(area, file);
        const proprio = da !== null && ordine.includes(da.cartella) ? da.cartella : null;
        if (proprio === verso.cartella) return;
        if (proprio !== null && ordine.indexOf(verso.cartella) > ordine.indexOf(proprio)) {
          context.report({
            node: nodo,
            messageId: "salita",
            data: { da: proprio, a: verso.cartella, area, ordine: ordine.join(" < ") },
          });
          return;
        }
        if (verso.resto !== "" && verso.resto !== "index" && verso.resto !== "index.ts") {
          const indice = specificatore.slice(0, specificatore.length - verso.resto.length - 1);
          context.report({
            node: nodo,
            messageId: "indice",
            data: { area, a: verso.cartella, indice },
          });
        }
        return;
      }
    }

    return visitaSorgenti(controlla);
  },
};

/** Whether `file` (relative to the root) is test code: a test, the end-to-end tree, the test support. */
function diProva(file) {
  const f = file.split(sep).join("/");
  return f.startsWith("web/e2e/") || f.startsWith("web/prove/") || /\.test\.ts$/.test(f);
}

// Test support keeps to the tests. The end-to-end tree (web/e2e) is reached
// from nothing outside it. What unit and end-to-end tests share (the fake
// Google, the Drive seam over it, the lister of the interface's sources)
// lives in web/prove and is reached only from test code, so no module of
// the product can be built over a fake.
/** @type {import("eslint").Rule.RuleModule} */
export const sostegno = {
  meta: {
    type: "problem",
    docs: {
      description:
        "Only tests reach the test support, and nothing outside the end-to-end tree reaches it.",
    },
    schema: [
      {
        type: "object",
        properties: { radice: { type: "string" } },
        required: ["radice"],
        additionalProperties: false,
      },
    ],
    messages: {
      e2e: "Only web/e2e imports from web/e2e: shared test support lives in web/prove.",
      prove: "{{file}} is part of the product: it may not import the test support in web/prove.",
    },
  },
  create(context) {
    const { radice } = context.options[0];
    const file = relative(radice, context.filename);

    function controlla(nodo, sorgente) {
      if (!sorgente || typeof sorgente.value !== "string" || !sorgente.value.startsWith("."))
        return;
      const bersaglio = normalize(join(dirname(file), sorgente.value))
        .split(sep)
        .join("/");
      const proprio = file.split(sep).join("/");
      if (bersaglio.startsWith("web/e2e/") && !proprio.startsWith("web/e2e/")) {
        context.report({ node: nodo, messageId: "e2e" });
      } else if (bersaglio.startsWith("web/prove/") && !diProva(file)) {
        context.report({ node: nodo, messageId: "prove", data: { file: proprio } });
      }
    }

    return visitaSorgenti(controlla);
  },
};

export default { rules: { strati, sostegno } };
