// The menu of a sister row (a replica the open Bunch remembers and this
// device does not keep), as a pure function of the sister and what this
// page can do.

export type VoceSorella = "collega" | "non-qui" | "viva" | "morta";

export interface CapacitaSorella {
  /** Adding an existing replica from this device. */
  collega: boolean;
  /** The registry keeps which identities are not reachable from here. */
  nonQui: boolean;
  /** The manager declares replicas dead or alive. */
  morta: boolean;
  /** Whether this user's word on a dead replica counts (a shared Bunch: founder and administrators). */
  decideMorte: boolean;
}

/** The sister menu's items, in order, with their conditions. */
export function vociSorella(morta: boolean, k: CapacitaSorella): VoceSorella[] {
  const decide = k.morta && k.decideMorte;
  const voci: (VoceSorella | false)[] = [
    k.collega && "collega",
    !morta && k.nonQui && "non-qui",
    morta && decide && "viva",
    !morta && decide && "morta",
  ];
  return voci.filter((v): v is VoceSorella => v !== false);
}
