// Looks for secrets in the memory of running processes, as someone who can
// read another process's memory would (the tests run as root): the resident
// pages of each readable mapping, from /proc/<pid>/smaps (which mappings have
// resident pages), /proc/<pid>/pagemap (which pages are resident) and
// /proc/<pid>/mem (their bytes).
//
//   const pids = await processiDi(await app.pid());   // the app and its children
//   const trovati = await cercaNeiProcessi(pids, { "password del Bunch": "…" });
//   // [{ pid, nome, segreto, forma, indirizzo, mappa, intorno }]

import { open, readFile, readdir } from "node:fs/promises";

const PAGINA = 4096;
const BLOCCO = 8 * 1024 * 1024;

/** `pid` and every process below it (the web view's web and network processes). */
export async function processiDi(pid) {
  const figli = new Map();
  for (const voce of await readdir("/proc")) {
    if (!/^\d+$/.test(voce)) continue;
    try {
      const stat = await readFile(`/proc/${voce}/stat`, "utf8");
      // The name may hold spaces and parentheses: the fields after it count.
      const dopo = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      const padre = Number(dopo[1]);
      if (!figli.has(padre)) figli.set(padre, []);
      figli.get(padre).push(Number(voce));
    } catch {
      // ended meanwhile
    }
  }
  const tutti = [];
  const coda = [pid];
  while (coda.length > 0) {
    const p = coda.shift();
    tutti.push(p);
    coda.push(...(figli.get(p) ?? []));
  }
  return tutti;
}

/** The process's name: its executable's file name (the kernel's short name cuts it). */
export async function nomeProcesso(pid) {
  try {
    const argomenti = await readFile(`/proc/${pid}/cmdline`, "utf8");
    const primo = argomenti.split("\0")[0] ?? "";
    if (primo !== "") return primo.slice(primo.lastIndexOf("/") + 1);
    return (await readFile(`/proc/${pid}/comm`, "utf8")).trim();
  } catch {
    return "?";
  }
}

/** The readable mappings that have resident pages. */
async function mappe(pid) {
  const testo = await readFile(`/proc/${pid}/smaps`, "utf8");
  const uscita = [];
  let attuale = null;
  for (const riga of testo.split("\n")) {
    const m = /^([0-9a-f]+)-([0-9a-f]+) (\S{4}) \S+ \S+ \S+\s*(.*)$/.exec(riga);
    if (m) {
      attuale = {
        inizio: parseInt(m[1], 16),
        fine: parseInt(m[2], 16),
        permessi: m[3],
        nome: m[4],
        residente: 0,
      };
      uscita.push(attuale);
      continue;
    }
    const rss = /^Rss:\s+(\d+) kB/.exec(riga);
    if (rss && attuale) attuale.residente = Number(rss[1]) * 1024;
  }
  return uscita.filter(
    (m) =>
      m.permessi[0] === "r" && m.residente > 0 && m.nome !== "[vvar]" && m.nome !== "[vsyscall]",
  );
}

/** The runs of resident pages of a mapping, as [start, end) addresses. */
async function tratteResidenti(pagemap, m) {
  const pagine = (m.fine - m.inizio) / PAGINA;
  const tratte = [];
  let inizioTratta = null;
  for (let da = 0; da < pagine; da += 65536) {
    const quante = Math.min(65536, pagine - da);
    const buf = Buffer.alloc(quante * 8);
    const { bytesRead } = await pagemap.read(buf, 0, buf.length, (m.inizio / PAGINA + da) * 8);
    for (let i = 0; i < quante; i++) {
      const presente = i * 8 + 8 <= bytesRead && (buf[i * 8 + 7] & 0x80) !== 0;
      const indirizzo = m.inizio + (da + i) * PAGINA;
      if (presente && inizioTratta === null) inizioTratta = indirizzo;
      if (!presente && inizioTratta !== null) {
        tratte.push([inizioTratta, indirizzo]);
        inizioTratta = null;
      }
    }
  }
  if (inizioTratta !== null) tratte.push([inizioTratta, m.fine]);
  return tratte;
}

/** Each secret in the forms a program may hold it: UTF-8 (and Latin-1) bytes and UTF-16. */
function aghi(segreti) {
  const uscita = [];
  for (const [nome, testo] of Object.entries(segreti)) {
    uscita.push({ segreto: nome, forma: "utf8", byte: Buffer.from(testo, "utf8") });
    uscita.push({ segreto: nome, forma: "utf16", byte: Buffer.from(testo, "utf16le") });
  }
  return uscita;
}

/** Every copy of each secret in the resident memory of `pid`. */
export async function cercaInMemoria(pid, segreti) {
  const cercati = aghi(segreti);
  const lunghezzaMassima = Math.max(...cercati.map((a) => a.byte.length));
  const trovati = [];
  const nome = await nomeProcesso(pid);
  const mem = await open(`/proc/${pid}/mem`, "r");
  const pagemap = await open(`/proc/${pid}/pagemap`, "r");
  try {
    for (const m of await mappe(pid)) {
      for (const [inizio, fine] of await tratteResidenti(pagemap, m)) {
        // Read in blocks that overlap by a needle's length, so a copy across
        // two blocks is still seen.
        for (let da = inizio; da < fine; da += BLOCCO) {
          const quanto = Math.min(BLOCCO + lunghezzaMassima, fine - da);
          const buf = Buffer.alloc(quanto);
          let letti = 0;
          try {
            ({ bytesRead: letti } = await mem.read(buf, 0, quanto, da));
          } catch {
            continue; // a guard page or a mapping that went away
          }
          const dati = buf.subarray(0, letti);
          for (const a of cercati) {
            for (let i = dati.indexOf(a.byte); i !== -1; i = dati.indexOf(a.byte, i + 1)) {
              if (i >= BLOCCO) break; // the next block sees it
              trovati.push({
                pid,
                nome,
                segreto: a.segreto,
                forma: a.forma,
                indirizzo: "0x" + (da + i).toString(16),
                mappa: m.nome || "(anonima)",
                // What surrounds it tells whose buffer it is.
                intorno: JSON.stringify(
                  dati.subarray(Math.max(0, i - 160), i + a.byte.length + 32).toString("latin1"),
                ),
              });
            }
          }
        }
      }
    }
  } finally {
    await mem.close();
    await pagemap.close();
  }
  return trovati;
}

/** Every copy of each secret in any of `pids`. */
export async function cercaNeiProcessi(pids, segreti) {
  const trovati = [];
  for (const pid of pids) {
    try {
      trovati.push(...(await cercaInMemoria(pid, segreti)));
    } catch (e) {
      if (e.code !== "ENOENT" && e.code !== "ESRCH") throw e;
    }
  }
  return trovati;
}
