// Whether a Node runs every tool the lockfile pins: each locked package may
// declare in its "engines" field the Node versions it runs on (Vite, for
// one, needs 20.19 or newer), and npm only warns when they are not met, so
// an old Node fails later in the middle of a build. The set-up runs this
// file with the system's Node and installs the pinned one when it answers no:
//
//   node strumenti/versione-node.mjs     exit 0: this Node will do;
//                                        exit 1: what it does not meet
//
// It runs before any tool is installed, under whatever Node the system has;
// a Node too old even to load it fails it, which counts as a no.

import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";

/** The three numbers of "v1.2.3" or "1.2.3"; a pre-release or build tag is refused. */
export function numeri(versione) {
  const m = /^v?(\d+)\.(\d+)\.(\d+)$/.exec(versione.trim());
  if (!m) throw new Error(`versione non valida: ${versione}`);
  return [Number(m[1]), Number(m[2]), Number(m[3])];
}

function confronta(a, b) {
  for (let i = 0; i < 3; i++) if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

const PARZIALE = /^v?(\d+|[xX*])(?:\.(\d+|[xX*]))?(?:\.(\d+|[xX*]))?$/;

/** "1", "1.2", "1.x", "*": the numbers given, up to the first wildcard. */
function parziale(testo) {
  const m = PARZIALE.exec(testo);
  if (!m) throw new Error(`versione non capita: ${testo}`);
  const dati = [];
  for (const parte of m.slice(1)) {
    if (parte === undefined || /^[xX*]$/.test(parte)) break;
    dati.push(Number(parte));
  }
  return dati;
}

const completa = (p) => [p[0] ?? 0, p[1] ?? 0, p[2] ?? 0];

/** The first version past every one that `p` names: "1.2" → 1.3.0, "1" → 2.0.0. */
function oltre(p) {
  if (p.length === 1) return [p[0] + 1, 0, 0];
  return [p[0], p[1] + 1, 0];
}

/** One comparator of a range ("^20.19.0", ">= 4", "18") as [operator, version] pairs. */
function comparatori(testo) {
  const m = /^(\^|~|>=|<=|>|<|=)?(.*)$/.exec(testo);
  const op = m[1] ?? "";
  const p = parziale(m[2]);
  if (p.length === 0) return op === "<" || op === ">" ? [["<", [0, 0, 0]]] : [];
  const basso = completa(p);
  switch (op) {
    case "^": {
      // Up to the next change of the first number that is not zero.
      let alto;
      if (p[0] > 0 || p.length === 1) alto = [p[0] + 1, 0, 0];
      else if (p[1] > 0 || p.length === 2) alto = [0, p[1] + 1, 0];
      else alto = [0, 0, p[2] + 1];
      return [
        [">=", basso],
        ["<", alto],
      ];
    }
    case "~":
      return [
        [">=", basso],
        ["<", oltre(p.length === 3 ? p.slice(0, 2) : p)],
      ];
    case ">=":
      return [[">=", basso]];
    case "<":
      return [["<", basso]];
    case ">":
      return p.length === 3 ? [[">", basso]] : [[">=", oltre(p)]];
    case "<=":
      return p.length === 3 ? [["<=", basso]] : [["<", oltre(p)]];
    default:
      return p.length === 3
        ? [["=", basso]]
        : [
            [">=", basso],
            ["<", oltre(p)],
          ];
  }
}

/** One alternative of a range (between "||"): every comparator must hold. */
function insieme(testo) {
  const trattino = /^(\S+)\s+-\s+(\S+)$/.exec(testo);
  if (trattino) {
    const alto = parziale(trattino[2]);
    return [
      ...comparatori(`>=${trattino[1]}`),
      ...(alto.length === 0 ? [] : alto.length === 3 ? [["<=", alto]] : [["<", oltre(alto)]]),
    ];
  }
  const parole = testo
    .replace(/(\^|~|>=|<=|>|<|=)\s+/g, "$1")
    .split(/\s+/)
    .filter(Boolean);
  return parole.flatMap(comparatori);
}

const REGOLE = {
  "=": (c) => c === 0,
  ">=": (c) => c >= 0,
  ">": (c) => c > 0,
  "<=": (c) => c <= 0,
  "<": (c) => c < 0,
};

/**
 * Whether `versione` ("20.19.0") meets `intervallo` as npm reads an
 * "engines" range ("^20.19.0 || >=22.12.0", ">= 4", "18 || 20 || >=22",
 * "*"). A range it cannot read throws: an unknown form is never taken as met.
 */
export function soddisfa(versione, intervallo) {
  const v = numeri(versione);
  return intervallo
    .split("||")
    .map((a) => insieme(a.trim()))
    .some((c) => c.every(([op, limite]) => REGOLE[op](confronta(v, limite))));
}

/** Whether a locked package is installed on this system (its "os" and "cpu" allow it). */
function perQuestoSistema(voce, sistema) {
  const ammette = (lista, valore) => {
    if (!Array.isArray(lista) && typeof lista !== "string") return true;
    const voci = [].concat(lista);
    if (voci.includes(`!${valore}`)) return false;
    const positive = voci.filter((x) => !x.startsWith("!"));
    return positive.length === 0 || positive.includes(valore);
  };
  return ammette(voce.os, sistema.os) && ammette(voce.cpu, sistema.cpu);
}

/**
 * The locked packages whose Node range `versione` does not meet, as
 * {pacchetto, intervallo}; empty when this Node runs them all. `lock` is a
 * package-lock.json (version 2 or 3) already parsed.
 */
export function requisitiMancati(
  versione,
  lock,
  sistema = { os: process.platform, cpu: process.arch },
) {
  const mancati = [];
  for (const [percorso, voce] of Object.entries(lock.packages ?? {})) {
    const intervallo = voce.engines?.node;
    if (percorso === "" || typeof intervallo !== "string") continue;
    if (!perQuestoSistema(voce, sistema)) continue;
    if (!soddisfa(versione, intervallo)) {
      mancati.push({ pacchetto: percorso.replace(/^.*node_modules\//, ""), intervallo });
    }
  }
  return mancati;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const lock = JSON.parse(
    readFileSync(fileURLToPath(new URL("../package-lock.json", import.meta.url)), "utf8"),
  );
  const mancati = requisitiMancati(process.versions.node, lock);
  if (mancati.length > 0) {
    const elenco = mancati
      .slice(0, 3)
      .map((m) => `${m.pacchetto} chiede ${m.intervallo}`)
      .join("; ");
    const altri = mancati.length > 3 ? ` e altri ${mancati.length - 3}` : "";
    console.error(`Node ${process.versions.node} non basta: ${elenco}${altri}.`);
    process.exit(1);
  }
}
