// The menu of a sister row (a replica the open Bunch remembers and this
// device does not keep), and the buttons of the same sister in the replica
// procedure, as pure functions of the sister and what this page can do: the
// two offer the same decisions.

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

/** How a sister stands here: linked by a record, dissociated, marked unreachable, or none. */
export type StatoSorella = "collegata" | "dissociata" | "non-qui" | "non-collegata";

export type AzioneProcedura = "riassocia" | Exclude<VoceSorella, "viva">;

/**
 * The buttons of a live sister in the replica procedure, in order: a
 * dissociated record is associated again; one not linked here gets the
 * sister row's own decisions (link, unreachable from here, dead).
 */
export function azioniProcedura(stato: StatoSorella, k: CapacitaSorella): AzioneProcedura[] {
  if (stato === "collegata") return [];
  if (stato === "dissociata") return ["riassocia"];
  return vociSorella(false, k).filter((v): v is Exclude<VoceSorella, "viva"> => v !== "viva");
}
