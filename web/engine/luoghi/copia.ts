// A replica as this device records it: where it is, what kind of place
// holds it, and the state of its last synchronisation. The device registry
// stores these records; the place layer reads them (which place to build,
// what deleting the Bunch does to the replica), so they are declared here,
// below the registry.

export type TipoCopia = "disco" | "cartella" | "browser" | "drive" | "memoria";

/** The mark of a replica found replaced by a tombstone. */
export interface SegnoLapide {
  quando: string;
  nomeDispositivo: string;
  etichetta: string;
}

/** One replica of a Bunch as this device knows it. */
export interface Copia {
  id: string;
  tipo: TipoCopia;
  descrizione: string;
  /** Where it is: a path, a browser handle (stored as it is), a name or an id. */
  rif: unknown;
  formato?: "file";
  account?: string;
  dissociata: boolean;
  daAllineare: boolean;
  aggiunta: string;
  daCreare?: true;
  ultimoEsito?: string;
  ultimoAllineamento?: string;
  idGlobale?: string;
  morta?: boolean;
  occasionale?: boolean;
  lapide?: SegnoLapide;
  revisioneVista?: string;
  /** When every block of the replica was last read back and found sound or repaired. */
  verificata?: string;
}

/** What deleting a Bunch does to one of its replicas. */
export type Sorte = "lapide" | "distruggi";
