// The processes of the application under test, read from /proc: the host
// and what it starts (WebKit's web and network processes).
import { readdir, readFile } from "node:fs/promises";

/** `pid` and every process below it, each after its parent. */
export async function processiAlbero(pid) {
  const figli = new Map();
  for (const nome of await readdir("/proc")) {
    if (!/^\d+$/.test(nome)) continue;
    try {
      const stat = await readFile(`/proc/${nome}/stat`, "utf8");
      // The name in brackets may hold spaces: the fields follow the last ")".
      const genitore = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!figli.has(genitore)) figli.set(genitore, []);
      figli.get(genitore).push(Number(nome));
    } catch {
      // ended meanwhile
    }
  }
  const tutti = [];
  const coda = [pid];
  while (coda.length > 0) {
    const p = coda.pop();
    tutti.push(p);
    coda.push(...(figli.get(p) ?? []));
  }
  return tutti;
}
