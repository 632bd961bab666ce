// A single-file container seen as a place, with the write protocol that
// keeps concurrent writers from destroying each other's blocks.
//
// Every decision to write is taken on a read, inside the file's exclusive
// section, and carried out with compare-and-append on the length that read
// saw: a writer on another device (or another object over the same file)
// that got in first makes the append answer false, and the writer reads
// again, up to six times. Over a file that also compares its identity and
// last bytes with what the read saw, the first attempt appends on the last
// sound read without reading first: only the very file read can take it.

import { ErroreLapide, ErroreLuogo, firmaContenitore, testoReplicaDanneggiata } from "../base";
import {
  concatena,
  controllaPercorso,
  copiaControllata,
  corniciUnite,
  leggiContenitore,
  leggiLapide,
  ricomponi,
  scriviContenitore,
  type Blocco,
  type LetturaContenitore,
  type RecordLapide,
} from "../formato";
import {
  baseDellaFirma,
  baseSana,
  codaDopo,
  codaDopoParti,
  stessiByte,
  ultimiByte,
  type Base,
  type StatoFile,
} from "./base-lettura";
import { blocchiNuovi } from "./blocchi-nuovi";
import { partiDaCopia, vistaPerCopia } from "./copia-grezza";
import { lunghezzaIntestazione, registraAggiunta } from "./registri-propri";
import type { FileDiReplica, LetturaDa, Luogo } from "./luogo";

export type { StatoFile } from "./base-lettura";

export const nomeTestataBlocco = "morvel.json";
export const nomeCopiaBlocco = "copia.json";

const tentativiScrittura = 6;
const attesaCodaCrescente = 500;
const etaStato = 1500;
const etaElenco = 1000;

const testoSeiTentativi =
  "Il file del Bunch cambia di continuo mentre scrivo (altro dispositivo): riprova fra poco.";
const testoNeAccodaNeRiscrive = "Il file non sa né accodare né riscrivere.";

export interface OpzioniFileReplica {
  /** Time source in milliseconds (tests inject one). */
  adesso?: () => number;
  /** Waits the given milliseconds (tests inject one that does not sleep). */
  attendi?: (ms: number) => Promise<void>;
}

const dormi = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

export class FileReplica implements Luogo {
  readonly tipo: FileDiReplica["tipo"];
  /** Only frames whose bytes match their name are ever taken as blocks, and only such are appended. */
  readonly leggeIntegri = true;
  /** Its writes take the frames of views `leggiPerCopia` handed out as they stand. */
  readonly prendeViste: boolean = true;
  cache: StatoFile | null = null;
  /** Proofs of tombstones that failed verification: such a frame is no tombstone. */
  private readonly lapidiIgnorate = new Set<string>();
  /**
   * The last sound read, which the next read continues from. Kept across
   * `rinfresca`: every read checks it still stands at the head of the file.
   */
  private base: Base | null = null;
  /** Bumped whenever the cache is dropped, so a read begun before a write never caches stale bytes. */
  private generazione = 0;
  /**
   * The read under way, with the generation it began in. A read grows the
   * parse of the last read in place, so two reads that both continued one
   * base would each add the same appended frames: reads never overlap.
   */
  private inCorso: { lettura: Promise<StatoFile>; generazione: number } | null = null;
  /** The read that starts when the one under way ends, shared by all who asked for one meanwhile. */
  private seguente: Promise<StatoFile> | null = null;
  /** The last `elencaPercorsi` answer, with the map and size it was made from. */
  private ultimoElenco: {
    blocchi: ReadonlyMap<string, Uint8Array>;
    quanti: number;
    chiave: string;
    percorsi: readonly string[];
  } | null = null;
  private readonly adesso: () => number;
  private readonly attendi: (ms: number) => Promise<void>;

  constructor(
    readonly file: FileDiReplica,
    opzioni: OpzioniFileReplica = {},
  ) {
    this.tipo = file.tipo;
    this.adesso = opzioni.adesso ?? Date.now;
    this.attendi = opzioni.attendi ?? dormi;
  }

  descrizione(): string {
    return this.file.descrizione();
  }

  rinfresca(): void {
    this.cache = null;
    this.generazione++;
  }

  /** The cached state when it is young enough, else a fresh read and parse. */
  async stato(forza = false, etaMassima = etaStato): Promise<StatoFile> {
    if (!forza && this.cache !== null && this.adesso() - this.cache.quando < etaMassima) {
      return this.cache;
    }
    // A read begun since the cache was last dropped is as fresh as the cache would be.
    const inCorso = this.inCorso;
    if (!forza && inCorso !== null && inCorso.generazione === this.generazione) {
      return inCorso.lettura;
    }
    return this.leggiDopo();
  }

  /** A read that begins no earlier than now: at once, or as the one queued after the read under way. */
  private leggiDopo(): Promise<StatoFile> {
    if (this.seguente !== null) return this.seguente;
    const inCorso = this.inCorso;
    if (inCorso === null) return this.avviaLettura();
    const dopo = () => {
      this.seguente = null;
      return this.avviaLettura();
    };
    this.seguente = inCorso.lettura.then(dopo, dopo);
    return this.seguente;
  }

  private avviaLettura(): Promise<StatoFile> {
    const generazione = this.generazione;
    const lettura = this.leggiStato().then((stato) => {
      if (generazione === this.generazione) this.cache = stato;
      return stato;
    });
    const voce = { lettura, generazione };
    this.inCorso = voce;
    const libera = () => {
      if (this.inCorso === voce) this.inCorso = null;
    };
    lettura.then(libera, libera);
    return lettura;
  }

  /**
   * Reads the file. Over a file that can be read from a position, only what
   * was appended since the last sound read is read and parsed; the whole file
   * is read again when it was replaced, shrank, changed under the bytes seen
   * last, or when anything but whole sound blocks follows them.
   */
  private async leggiStato(): Promise<StatoFile> {
    const leggiDa = this.file.leggiDa?.bind(this.file);
    if (leggiDa === undefined) return this.statoDa(await this.file.leggi(), null);
    const base = this.base;
    if (base !== null) {
      const da = base.stato.fine - base.coda.length;
      const letta = await leggiDa(da);
      if (letta === null) return this.statoDa(null, null);
      const seguito = this.prosegui(base, da, letta);
      if (seguito !== null) return seguito;
    }
    const intera = await leggiDa(0);
    return this.statoDa(intera?.dati ?? null, intera?.identita ?? null);
  }

  /** The state of a whole read; remembered as the base of later reads when it is sound. */
  private statoDa(dati: Uint8Array | null, identita: string | null): StatoFile {
    const quando = this.adesso();
    this.base = null;
    if (dati === null || dati.length === 0) {
      return {
        blocchi: new Map(),
        fine: 0,
        lunghezza: 0,
        illeggibile: false,
        danneggiato: false,
        lapide: null,
        quando,
        lettura: null,
      };
    }
    const lettura = leggiContenitore(dati);
    const blocchi = new Map<string, Uint8Array>();
    for (const b of lettura.blocchi) if (!blocchi.has(b.nome)) blocchi.set(b.nome, b.dati);
    const stato: StatoFile = {
      blocchi,
      fine: lettura.fine,
      lunghezza: dati.length,
      illeggibile: lettura.illeggibile,
      danneggiato: lettura.danneggiato,
      lapide: this.valida(leggiLapide(blocchi)),
      quando,
      lettura,
    };
    if (identita !== null && baseSana(lettura, dati.length)) {
      this.base = { stato, identita, coda: ultimiByte(dati, lettura.fine) };
    }
    return stato;
  }

  /**
   * The base followed by the bytes read from `da` on, or null when they do
   * not continue it: another file, a shorter one, other bytes where the last
   * ones seen stood, or anything after them but whole sound blocks (a torn
   * tail, damage), which only a whole read judges right.
   */
  private prosegui(base: Base, da: number, letta: LetturaDa): StatoFile | null {
    const { stato, coda, identita } = base;
    if (letta.identita !== identita || letta.lunghezza < stato.lunghezza) return null;
    if (letta.dati.length !== letta.lunghezza - da) return null;
    if (!stessiByte(letta.dati.subarray(0, coda.length), coda)) return null;
    const nuovi = letta.dati.subarray(coda.length);
    if (nuovi.length === 0)
      return { ...stato, quando: this.adesso(), lapide: this.valida(stato.lapide) };
    const seguito = leggiContenitore(concatena([firmaContenitore, nuovi]));
    if (!baseSana(seguito, firmaContenitore.length + nuovi.length)) return null;
    // The parse and the map grow in place rather than being copied on every
    // read: a state read earlier may then list blocks appended after it,
    // which the file does hold, and every write still compares the length
    // its own state saw.
    const lettura = stato.lettura as LetturaContenitore;
    for (const b of seguito.blocchi) lettura.blocchi.push(b);
    for (const c of seguito.cornici) lettura.cornici.push(c);
    lettura.fine = seguito.fine + stato.fine - firmaContenitore.length;
    const blocchi = stato.blocchi;
    for (const b of seguito.blocchi) if (!blocchi.has(b.nome)) blocchi.set(b.nome, b.dati);
    const nuovo: StatoFile = {
      ...stato,
      blocchi,
      fine: lettura.fine,
      lunghezza: letta.lunghezza,
      lapide: this.valida(leggiLapide(blocchi)),
      quando: this.adesso(),
      lettura,
    };
    this.base = {
      stato: nuovo,
      identita,
      coda: codaDopo(coda, nuovi),
    };
    return nuovo;
  }

  /**
   * After an append of our own frames onto the base, the base grows by them
   * without reading and hashing them back: they are the frames of blocks
   * just checked, so a parse would accept each of them. Only while no read
   * is under way and none replaced the base meanwhile (a read may already
   * have grown it by the same frames). The next read still checks the file's
   * identity and the last bytes, ours now, before going on.
   *
   * The records are views of the pieces the append was joined from (runs of
   * a source file's checked frames, or frames made here), not of the joined
   * bytes, which the host's channel may take: keeping a copy of those cost a
   * fresh buffer the size of the whole append. The map of blocks grows now;
   * the read's block and frame records when someone reads them.
   */
  private continuaSuiPropri(
    base: Base,
    nuovi: readonly Blocco[],
    parti: readonly Uint8Array[],
    coda: Uint8Array,
  ): void {
    if (this.base !== base || this.inCorso !== null) return;
    const { stato, identita } = base;
    const lettura = stato.lettura as LetturaContenitore;
    const blocchi = stato.blocchi;
    // First only check that the pieces hold exactly these frames, so that
    // nothing is recorded of an append that is not what we meant to write.
    let scritti = 0;
    let i = 0;
    for (const parte of parti) {
      let p = 0;
      while (p < parte.length && i < nuovi.length) {
        if (p + 4 > parte.length) break;
        const fine = p + 4 + lunghezzaIntestazione(parte, p) + nuovi[i++]!.dati.length;
        if (fine > parte.length) break;
        p = fine;
      }
      if (p !== parte.length) {
        // Not the frames we meant to write: only a whole read judges the file now.
        this.base = null;
        return;
      }
      scritti += parte.length;
    }
    if (i !== nuovi.length) {
      this.base = null;
      return;
    }
    i = 0;
    for (const parte of parti) {
      for (let p = 0; p < parte.length;) {
        const b = nuovi[i++]!;
        const inizioDati = p + 4 + lunghezzaIntestazione(parte, p);
        const fine = inizioDati + b.dati.length;
        if (!blocchi.has(b.nome)) {
          // A view for a copy taken as it stands is already a view of these
          // very bytes: no second one is made for it.
          const dati =
            b.dati.buffer === parte.buffer && b.dati.byteOffset === parte.byteOffset + inizioDati
              ? b.dati
              : parte.subarray(inizioDati, fine);
          blocchi.set(b.nome, dati);
        }
        p = fine;
      }
    }
    registraAggiunta(lettura, nuovi, parti);
    lettura.fine = stato.fine + scritti;
    const nuovo: StatoFile = {
      ...stato,
      blocchi,
      fine: lettura.fine,
      lunghezza: lettura.fine,
      lapide: this.valida(leggiLapide(blocchi)),
      quando: this.adesso(),
      lettura,
    };
    this.base = { stato: nuovo, identita, coda };
  }

  /**
   * The state of the last sound read, for a write that appends on it without
   * reading the file first: only over a file whose appends refuse any file
   * but the one that read saw, while no read is under way, and only when the
   * read lacks one of the blocks (a block it lists may have gone from the
   * file since, and only a read tells that there is nothing to write).
   */
  private statoTenuto(blocchi: readonly Blocco[]): StatoFile | null {
    const base = this.base;
    if (this.file.confrontaVisto !== true || this.file.accoda === undefined) return null;
    if (base === null || this.inCorso !== null) return null;
    const stato = base.stato;
    if (stato.lettura === null || this.valida(stato.lapide) !== null) return null;
    return blocchi.every((b) => stato.blocchi.has(b.nome)) ? null : stato;
  }

  /**
   * After a write of the whole file (a new one, or one cut back to nothing)
   * the writer knows every byte in it: with the file's identity, taken by a
   * look at its length, that is a base as sound as a whole read, and the
   * next read need not read and hash it all back. Only when the file is
   * exactly as long as what we wrote (a writer that got in after us made it
   * longer; one that replaced it by as many bytes fails the next read's
   * compare of the last bytes) and nothing in this page read it meanwhile.
   */
  private async tieniFileIntero(nuovi: readonly Blocco[], parti: Uint8Array[]): Promise<void> {
    const leggiDa = this.file.leggiDa?.bind(this.file);
    if (leggiDa === undefined || parti[0] !== firmaContenitore) return;
    const generazione = this.generazione;
    let ora: LetturaDa | null;
    try {
      ora = await leggiDa(Number.MAX_SAFE_INTEGER);
    } catch {
      // The write stands: without the look the next read is a whole one.
      return;
    }
    let scritti = 0;
    for (const parte of parti) scritti += parte.length;
    if (ora === null || ora.lunghezza !== scritti) return;
    if (this.generazione !== generazione || this.base !== null || this.inCorso !== null) return;
    const base = baseDellaFirma(ora.identita, this.adesso());
    const propri = parti.slice(1);
    this.base = base;
    this.continuaSuiPropri(base, nuovi, propri, codaDopoParti(base.coda, propri));
  }

  /** The file's length now, reading no more of it than needed. */
  private async lunghezzaOra(): Promise<number> {
    if (this.file.leggiDa)
      return (await this.file.leggiDa(Number.MAX_SAFE_INTEGER))?.lunghezza ?? 0;
    return (await this.file.leggi())?.length ?? 0;
  }

  private valida(r: RecordLapide | null): RecordLapide | null {
    return r !== null && this.lapidiIgnorate.has(r.prova) ? null : r;
  }

  /**
   * Stops taking the tombstone with this proof for one: its proof did not
   * verify with the Bunch's keys, so anyone could have written it, and it
   * must not stop the writes to a replica that still holds the Bunch.
   */
  ignoraLapide(prova: string): void {
    this.lapidiIgnorate.add(prova);
    if (this.cache !== null) this.cache.lapide = this.valida(this.cache.lapide);
  }

  /** The message for a file damaged in its middle, or null when it is not. */
  async danno(forza = false): Promise<string | null> {
    return (await this.stato(forza)).danneggiato
      ? testoReplicaDanneggiata(this.descrizione())
      : null;
  }

  async lapide(forza = false): Promise<RecordLapide | null> {
    return (await this.stato(forza)).lapide;
  }

  async elenca(sotto: string): Promise<string[]> {
    const stato = await this.stato(false, etaElenco);
    const prefisso = sotto === "" ? "" : sotto + "/";
    const nomi: string[] = [];
    for (const nome of stato.blocchi.keys()) {
      if (!nome.startsWith(prefisso)) continue;
      const resto = nome.slice(prefisso.length);
      if (!resto.includes("/")) nomi.push(resto);
    }
    return nomi;
  }

  async elencaPercorsi(cartelle: readonly string[]): Promise<readonly string[]> {
    const stato = await this.stato(false, etaElenco);
    // A read's map of blocks only ever grows (a read or an append of ours
    // adds to it in place; anything else makes a new map), so the same map
    // at the same size holds the same paths: the listing made for it last
    // is answered again, the same array, which a caller may keep by it.
    const { blocchi } = stato;
    const chiave = cartelle.join("/");
    const fatto = this.ultimoElenco;
    if (fatto?.blocchi === blocchi && fatto.quanti === blocchi.size && fatto.chiave === chiave)
      return fatto.percorsi;
    const perCartella = cartelle.map(() => [] as string[]);
    for (const nome of blocchi.keys()) {
      const barra = nome.indexOf("/");
      if (barra <= 0 || nome.indexOf("/", barra + 1) >= 0) continue;
      const i = cartelle.findIndex((c) => c.length === barra && nome.startsWith(c));
      if (i >= 0) perCartella[i]!.push(nome);
    }
    const percorsi = perCartella.flat();
    this.ultimoElenco = { blocchi, quanti: blocchi.size, chiave, percorsi };
    return percorsi;
  }

  /** The read's own bytes of a block: handed out as they are only by `leggiVista`. */
  private async bloccoLetto(percorso: string): Promise<Uint8Array | undefined> {
    controllaPercorso(percorso);
    const dati = (await this.stato(false, etaStato)).blocchi.get(percorso);
    // A block another writer appended since the cached read is looked for once more.
    return dati ?? (await this.stato(true)).blocchi.get(percorso);
  }

  async leggi(percorso: string): Promise<Uint8Array | null> {
    const dati = await this.bloccoLetto(percorso);
    // Every block taken from the file matched its name: a copy that stays
    // unchanged is written elsewhere without hashing it again.
    return dati === undefined ? null : copiaControllata(percorso, dati);
  }

  /**
   * `leggi` without the copy, for a reader that only reads (an opening keeps
   * every segment it reads, and copying a 10 MB segment cost more than
   * reading the file). What was read stays as it was read: no write ever
   * goes into the buffers a block's bytes lie in. They are a whole read's
   * own bytes (the file hands out bytes it never writes again), the join a
   * continuing read made, or the pieces of an append of ours (frames made
   * here, or views of another replica's read); a later read or write puts
   * other bytes in the map and leaves those buffers alone. A view keeps its
   * read's whole buffer alive while it is held: what the copies cost while
   * the replica holds that read, a little more (the blocks nobody kept) once
   * the replica has read the file anew.
   */
  async leggiVista(percorso: string): Promise<Uint8Array | null> {
    return (await this.bloccoLetto(percorso)) ?? null;
  }

  /**
   * The blocks it holds of those named, as views of the bytes this
   * replica's read checked, not copies, in the order named (undefined for
   * one it lacks): only to hand to another replica file's `scriviMolti`,
   * which copies their frames as they stand (a block whose name carries no
   * hash it frames anew). An answer by position, not a map by name: a map
   * of 10,000 views filled here and probed by the caller was a large part
   * of a copy's own work.
   */
  async leggiPerCopia(percorsi: readonly string[]): Promise<(Uint8Array | undefined)[]> {
    const viste = new Array<Uint8Array | undefined>(percorsi.length);
    let blocchi = (await this.stato(false, etaStato)).blocchi;
    let mancano = false;
    for (let i = 0; i < percorsi.length; i++) {
      const percorso = percorsi[i]!;
      const dati = blocchi.get(percorso);
      // A name the read holds passed the path rule as it was read (or
      // written): only the others are checked, two patterns per name less.
      if (dati === undefined) {
        controllaPercorso(percorso);
        mancano = true;
      } else viste[i] = vistaPerCopia(percorso, dati);
    }
    if (!mancano) return viste;
    // Blocks another writer appended since the cached read are looked for once more.
    blocchi = (await this.stato(true)).blocchi;
    for (let i = 0; i < percorsi.length; i++) {
      const dati = blocchi.get(percorsi[i]!);
      viste[i] = dati === undefined ? undefined : vistaPerCopia(percorsi[i]!, dati);
    }
    return viste;
  }

  async scriviSeNonEsiste(percorso: string, dati: Uint8Array): Promise<boolean> {
    return (await this.scriviMolti([{ nome: percorso, dati }])) > 0;
  }

  /** Refuses a write into a tombstone, or a headerless file that the write would not recreate. */
  controllaScrivibile(stato: StatoFile, nuovi: readonly Blocco[]): void {
    if (stato.lapide !== null) throw new ErroreLapide(stato.lapide);
    if (!stato.blocchi.has(nomeTestataBlocco) && !nuovi.some((b) => b.nome === nomeTestataBlocco)) {
      throw new ErroreLuogo(
        "Il file della replica non c'è più (o è vuoto): non lo ricreo. Se l'hai cancellato tu, togli la replica dall'elenco.",
      );
    }
  }

  async scriviMolti(blocchi: readonly Blocco[]): Promise<number> {
    for (const b of blocchi) controllaPercorso(b.nome);
    // Over a file that checks what was seen, the last sound read stands in
    // for a fresh one: the append below is refused unless the file is still
    // the very one it read, and only then is the file read.
    const tenuto = this.statoTenuto(blocchi);
    const primo = tenuto ?? (await this.stato(true));
    if (primo.lapide !== null) throw new ErroreLapide(primo.lapide);
    if (primo.danneggiato) throw new ErroreLuogo(testoReplicaDanneggiata(this.descrizione()));
    // Nothing to add: answer without taking the lock.
    if (!primo.illeggibile && blocchi.every((b) => primo.blocchi.has(b.nome))) return 0;

    const generazionePrimo = this.generazione;
    return this.file.conBlocco(async () => {
      // The read just made is still the last word when nothing in this page
      // read or wrote the file while the lock was awaited: the first attempt
      // appends on it, and the compare-and-append refuses it if another
      // writer moved the file meanwhile, which sends the next attempt to a
      // fresh read. Only an append can rely on that; a rewrite reads again.
      let letto: StatoFile | null =
        this.file.accoda !== undefined &&
        (tenuto !== null
          ? this.base?.stato === tenuto && this.inCorso === null
          : this.cache === primo && this.generazione === generazionePrimo)
          ? primo
          : null;
      for (let tentativo = 0; tentativo < tentativiScrittura; tentativo++) {
        const senzaLettura = letto !== null && letto === tenuto;
        const stato = letto ?? (await this.stato(true));
        letto = null;
        if (stato.lapide !== null) throw new ErroreLapide(stato.lapide);
        if (stato.danneggiato) throw new ErroreLuogo(testoReplicaDanneggiata(this.descrizione()));
        if (stato.illeggibile) {
          throw new ErroreLuogo(
            "Il file del Bunch contiene blocchi che questa versione di morvel non sa leggere (versione più nuova, o file guasto): aggiorna l'app; non scrivo per non rovinarlo.",
          );
        }
        const nuovi = blocchiNuovi(blocchi, stato.blocchi);
        if (nuovi.length === 0) return 0;
        this.controllaScrivibile(stato, nuovi);

        if (stato.fine < stato.lunghezza) {
          // A tail that is still growing belongs to a writer that has not
          // finished; one that stands still for the wait was abandoned and
          // the append below cuts it away.
          await this.attendi(attesaCodaCrescente);
          if ((await this.lunghezzaOra()) !== stato.lunghezza) {
            this.rinfresca();
            continue;
          }
        }

        if (this.file.accoda) {
          const parti = partiDaCopia(nuovi, stato.fine === 0 ? firmaContenitore : undefined, true);
          const base = this.base;
          const continua =
            base !== null &&
            stato.lettura !== null &&
            base.stato.lettura === stato.lettura &&
            base.stato.lunghezza === stato.lunghezza &&
            stato.lettura.fine === stato.lunghezza &&
            stato.fine === stato.lunghezza;
          const visto =
            continua && this.file.confrontaVisto === true
              ? { identita: (base as Base).identita, coda: (base as Base).coda }
              : undefined;
          if (senzaLettura && visto === undefined) {
            // Nothing the file could check: the decision waits for a read.
            this.rinfresca();
            continue;
          }
          // The last bytes the file will end with, taken before the buffer goes.
          const coda = continua ? codaDopoParti((base as Base).coda, parti) : null;
          const scritto =
            this.file.accodaParti !== undefined
              ? await this.file.accodaParti(stato.fine, parti, stato.lunghezza, visto)
              : // Always a buffer of its own, joined from the pieces: the
                // channel to the host may take the buffer it is given.
                await this.file.accoda(
                  stato.fine,
                  parti.length === 1 ? parti[0]!.slice() : concatena(parti),
                  stato.lunghezza,
                  visto,
                );
          this.rinfresca();
          if (scritto) {
            if (coda !== null && parti[0]!.length === 0)
              this.continuaSuiPropri(base as Base, nuovi, parti.slice(1), coda);
            else if (stato.fine === 0) await this.tieniFileIntero(nuovi, parti);
            return nuovi.length;
          }
          continue;
        }
        if (this.file.riscrivi) {
          await this.file.riscrivi(riscrittura(stato, new Set(), nuovi));
          this.rinfresca();
          const dopo = await this.stato(true);
          if (nuovi.every((b) => dopo.blocchi.has(b.nome))) return nuovi.length;
          continue;
        }
        throw new ErroreLuogo(testoNeAccodaNeRiscrive);
      }
      throw new ErroreLuogo(testoSeiTentativi);
    });
  }

  /** Rewrites the file without the named blocks; answers how many were removed. */
  async riscriviSenza(nomi: readonly string[]): Promise<number> {
    const togli = new Set(nomi);
    return this.file.conBlocco(async () => {
      for (let tentativo = 0; tentativo < tentativiScrittura; tentativo++) {
        const stato = await this.stato(true);
        if (stato.lapide !== null) throw new ErroreLapide(stato.lapide);
        if (stato.danneggiato) throw new ErroreLuogo(testoReplicaDanneggiata(this.descrizione()));
        if (stato.illeggibile) {
          throw new ErroreLuogo(
            "Il file contiene blocchi di una versione più nuova di morvel: non lo riscrivo.",
          );
        }
        if (stato.fine < stato.lunghezza) {
          throw new ErroreLuogo(
            "Il file sta ancora ricevendo dati (sincronizzazione in corso): riprova fra poco.",
          );
        }
        const presenti = [...togli].filter((n) => stato.blocchi.has(n)).length;
        if (presenti === 0) return 0;
        const dati = riscrittura(stato, togli, []);
        // On the disk the host replaces through a temporary file, comparing
        // the length as it renames: appending at 0 would cut the file in
        // place, and a crash halfway would lose the replica.
        if (this.file.tipo === "disco" && this.file.sostituisciTutto) {
          const scritto = await this.file.sostituisciTutto(dati, stato.lunghezza);
          this.rinfresca();
          if (scritto !== false) return presenti;
          continue;
        }
        if (this.file.accoda) {
          const scritto = await this.file.accoda(0, dati, stato.lunghezza);
          this.rinfresca();
          if (scritto) return presenti;
          continue;
        }
        if (this.file.riscrivi) {
          await this.file.riscrivi(dati);
          this.rinfresca();
          return presenti;
        }
        throw new ErroreLuogo(testoNeAccodaNeRiscrive);
      }
      throw new ErroreLuogo(testoSeiTentativi);
    });
  }

  /**
   * Replaces the file with a tombstone. With `lunghezzaVista` only while the
   * file still has that length: one that changed since holds writes that
   * nobody else has, and the answer is false with the file untouched.
   */
  async sostituisciConLapide(dati: Uint8Array, lunghezzaVista?: number): Promise<boolean> {
    if (lunghezzaVista !== undefined) {
      if (!(await this.sostituisciSeInvariato(dati, lunghezzaVista))) return false;
    } else {
      const sostituisci = this.file.sostituisciConLapide?.bind(this.file);
      if (!sostituisci)
        throw new ErroreLuogo("Questo tipo di replica non si può sostituire con una lapide.");
      await this.file.conBlocco(() => sostituisci(dati));
      this.rinfresca();
    }
    if ((await this.stato(true)).lapide === null)
      throw new ErroreLuogo("La lapide non risulta scritta: riprova.");
    return true;
  }

  /**
   * Compare-and-replace: writes `dati` over the whole file only while its
   * length is still `lunghezzaVista`, inside the file's exclusive section.
   * Over the disk the host compares again as it replaces, so a writer on
   * another device is caught too. False when the file changed.
   */
  async sostituisciSeInvariato(dati: Uint8Array, lunghezzaVista: number): Promise<boolean> {
    try {
      return await this.file.conBlocco(async () => {
        if ((await this.lunghezzaOra()) !== lunghezzaVista) return false;
        if (this.file.sostituisciTutto) {
          return (await this.file.sostituisciTutto(dati, lunghezzaVista)) !== false;
        }
        if (this.file.accoda) return this.file.accoda(0, dati, lunghezzaVista);
        if (this.file.riscrivi) {
          await this.file.riscrivi(dati);
          return true;
        }
        throw new ErroreLuogo("il file non si può riscrivere");
      });
    } finally {
      this.rinfresca();
    }
  }

  async distruggi(): Promise<void> {
    const distruggi = this.file.distruggi?.bind(this.file);
    if (!distruggi)
      throw new ErroreLuogo("Questo tipo di replica non si può cancellare da qui: cancellala tu.");
    await this.file.conBlocco(() => distruggi());
    this.rinfresca();
  }

  /** A fresh container of every block but the named ones. */
  async esportaSenza(nomi: readonly string[]): Promise<Uint8Array> {
    const stato = await this.stato(true);
    if (stato.illeggibile) {
      throw new ErroreLuogo(
        "Il file contiene blocchi di una versione più nuova di morvel: aggiorna l'app.",
      );
    }
    const togli = new Set(nomi);
    const blocchi: Blocco[] = [];
    for (const [nome, dati] of stato.blocchi) if (!togli.has(nome)) blocchi.push({ nome, dati });
    return scriviContenitore(blocchi);
  }

  /** Blocks that recent revisions of the file held and the file no longer does. */
  async blocchiPersi(da: string): Promise<{ blocchi: Blocco[]; ultima: string | null }> {
    const versioni = this.file.versioniRecenti?.bind(this.file);
    if (!versioni) return { blocchi: [], ultima: null };
    const stato = await this.stato(true);
    const noti = new Set(stato.blocchi.keys());
    const revisioni = await versioni(da, noti);
    const trovati = new Map<string, Uint8Array>();
    let ultima: string | null = null;
    for (const r of revisioni) {
      if (ultima === null || String(r.quando) > ultima) ultima = String(r.quando);
      let lettura: LetturaContenitore;
      try {
        lettura = leggiContenitore(r.dati);
      } catch {
        continue;
      }
      for (const b of lettura.blocchi) {
        if (!/^(seg|dep|in|acc)\//.test(b.nome)) continue;
        if (noti.has(b.nome) || trovati.has(b.nome)) continue;
        trovati.set(b.nome, b.dati);
      }
    }
    return { blocchi: [...trovati].map(([nome, dati]) => ({ nome, dati })), ultima };
  }
}

function riscrittura(
  stato: StatoFile,
  togli: ReadonlySet<string>,
  aggiungi: readonly Blocco[],
): Uint8Array {
  if (stato.lettura === null) return corniciUnite(aggiungi, firmaContenitore, true);
  return ricomponi(stato.lettura, togli, aggiungi);
}
