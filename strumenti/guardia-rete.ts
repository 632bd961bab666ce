// Tests reach nothing but this machine's loopback address. A connection to
// any other host is refused and fails the test that tried it, even when the
// code under test catches the refusal: a test that quietly reached the
// network would pass here and fail (or leak) elsewhere.

import net from "node:net";
import { afterEach } from "vitest";

/** Where a socket may connect: the loopback address, or a local socket path. */
export function destinazionePermessa(d: {
  host?: string | undefined;
  path?: string | undefined;
}): boolean {
  if (d.path !== undefined) return true;
  return d.host === "127.0.0.1";
}

type Connetti = (this: net.Socket, ...args: unknown[]) => net.Socket;

function destinazione(args: unknown[]): { host?: string; path?: string } {
  // connect() takes (options[, cb]), ([port, options], cb), (port[, host][, cb]) or (path[, cb]).
  const primo = Array.isArray(args[0]) ? (args[0] as unknown[])[0] : args[0];
  if (typeof primo === "string") return { path: primo };
  if (typeof primo === "number") {
    return { host: typeof args[1] === "string" ? args[1] : "localhost" };
  }
  const o = (primo ?? {}) as { host?: string; path?: string };
  if (o.path !== undefined) return { path: o.path };
  return { host: o.host ?? "localhost" };
}

const vietate: string[] = [];
const originale = net.Socket.prototype.connect as unknown as Connetti;

(net.Socket.prototype as unknown as { connect: Connetti }).connect = function (
  this: net.Socket,
  ...args: unknown[]
): net.Socket {
  const d = destinazione(args);
  if (!destinazionePermessa(d)) {
    vietate.push(d.host ?? "?");
    throw new Error(`Connessione vietata nei test: ${d.host ?? "?"}`);
  }
  return originale.apply(this, args);
};

/** The refused hosts since the last call, forgotten: for the guard's own test. */
export function svuotaVietate(): string[] {
  return vietate.splice(0);
}

afterEach(() => {
  if (vietate.length === 0) return;
  const elenco = vietate.splice(0).join(", ");
  throw new Error(`Il test ha provato a raggiungere host esterni: ${elenco}`);
});
