// What the users screens read from the open Bunch and call on the manager,
// seen only through the members they use. Each member that arrives with a
// later piece of the engine is optional, and the screens offer its flow
// only once it is there.

import { gestoreCompleto, type CassaforteVista, type GestoreCompleto } from "../guscio";

export interface PermessiVista {
  readonly invita: boolean;
  readonly amministra: boolean;
}

/** A resolved user of the Bunch. */
export interface UtenteVista {
  readonly id: string;
  readonly nome: string;
  readonly fondatore: boolean;
  /** Base64url of the signing public key. */
  readonly chiave: string;
  readonly permessi: PermessiVista;
  readonly revocato: boolean;
  readonly uscito: boolean;
}

/** The current user. */
export interface IoVista {
  readonly id: string;
  readonly nome: string;
  readonly fondatore: boolean;
  readonly permessi: PermessiVista;
  readonly impronta: string;
}

export type Accesso = "lettura" | "modifica";

/** Who sees one login. */
export interface ChiLoVedeVista {
  readonly privato: boolean;
  readonly proprietario: { readonly id: string; readonly nome: string } | null;
  readonly accesso: readonly {
    readonly id: string;
    readonly nome: string;
    readonly accesso: Accesso;
  }[];
  readonly mio: boolean;
  readonly posso: Accesso | string;
  /** Set when a version the others read does not open with this user's own key. */
  readonly avviso?: string;
}

/** The open Bunch as the users screens read it. */
export interface CassaforteUtentiVista extends CassaforteVista {
  utentiAttivi(): boolean;
  multiutente(): boolean;
  readonly io: IoVista;
  mieiPermessi(): PermessiVista;
  readonly epoca: number;
  readonly inSospeso?: { readonly size: number };
  readonly loginNascosti?: number;
  readonly improntaFondatore: string;
  utenti(): readonly UtenteVista[];
  loginMiei?(): readonly unknown[] | number;
  chiLoVede?(rec: string): ChiLoVedeVista;
}

/** The manager's members of the users flows. */
export interface GestoreUtenti extends GestoreCompleto {
  approva(codice: string, impronta: string, permessi: PermessiVista): Promise<unknown>;
  cambiaPermessi(idUtente: string, permessi: PermessiVista): Promise<unknown>;
  revoca(idUtente: string): Promise<unknown>;
  rendiPrivati?(): Promise<number>;
  esciDalBunch?(
    luogo: unknown,
    info: unknown,
    nome: string,
    password: string,
  ): Promise<{ portati: number; voce: { readonly id: string; readonly etichetta: string } }>;
  condividi?(rec: string, accesso: Readonly<Record<string, Accesso>>): Promise<unknown>;
}

/** Whether the manager serves the users flows. */
export function gestoreUtenti(g: unknown): g is GestoreUtenti {
  const x = g as Partial<GestoreUtenti>;
  return (
    gestoreCompleto(g as GestoreCompleto) &&
    typeof x.approva === "function" &&
    typeof x.cambiaPermessi === "function" &&
    typeof x.revoca === "function"
  );
}

/** Whether an open Bunch has the users' state. */
export function apertaConUtenti(a: CassaforteVista | null): a is CassaforteUtentiVista {
  const x = a as Partial<CassaforteUtentiVista> | null;
  return (
    x !== null &&
    typeof x.utentiAttivi === "function" &&
    typeof x.utenti === "function" &&
    typeof x.mieiPermessi === "function"
  );
}

/** The open Bunch with its users when it is `id`, or null. */
export function apertaUtenti(g: unknown, id?: string): CassaforteUtentiVista | null {
  if (!gestoreUtenti(g)) return null;
  const a = g.aperta;
  if (!apertaConUtenti(a)) return null;
  return id === undefined || a.id === id ? a : null;
}
