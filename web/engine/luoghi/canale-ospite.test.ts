import { afterEach, describe, expect, it, vi } from "vitest";
import { ascolta, busta, inApp, invoca, TIPO_BUSTA } from "./canale-ospite";

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("invoca", () => {
  it.each([
    [
      "a JSON value",
      new Response("[1,2]", { headers: { "Content-Type": "application/json" } }),
      [1, 2],
    ],
    ["null", new Response("null", { headers: { "Content-Type": "application/json" } }), null],
  ])("decodes %s", async (_nome, risposta, atteso) => {
    vi.stubGlobal("fetch", vi.fn().mockResolvedValue(risposta));
    await expect(invoca("x_comando", {})).resolves.toEqual(atteso);
  });

  it("gives file bytes as an ArrayBuffer", async () => {
    const corpo = new Uint8Array([0, 255, 10]);
    vi.stubGlobal(
      "fetch",
      vi
        .fn()
        .mockResolvedValue(
          new Response(corpo, { headers: { "Content-Type": "application/octet-stream" } }),
        ),
    );
    const r = await invoca<ArrayBuffer>("file_leggi", { percorso: "/x" });
    expect(r).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(r)]).toEqual([0, 255, 10]);
  });

  it("rejects with the host's plain text", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn().mockResolvedValue(
        new Response("__non_trovato__", {
          status: 400,
          headers: { "Content-Type": "text/plain" },
        }),
      ),
    );
    await expect(invoca("file_leggi", { percorso: "/x" })).rejects.toBe("__non_trovato__");
  });

  it("posts the arguments as JSON to the named command", async () => {
    const f = vi
      .fn()
      .mockResolvedValue(new Response("true", { headers: { "Content-Type": "application/json" } }));
    vi.stubGlobal("fetch", f);
    await invoca("imposta_puo_uscire", { valore: false });
    const [url, init] = f.mock.calls[0] as [string, RequestInit];
    expect(url).toBe("ipc://localhost/imposta_puo_uscire");
    expect(init.method).toBe("POST");
    expect(init.body).toBe('{"valore":false}');
  });
});

describe("the envelope", () => {
  it("lays out the JSON length, the arguments and every part of the bytes", () => {
    const corpo = busta({ percorso: "/è" }, [new Uint8Array([0, 255]), new Uint8Array([10])]);
    const json = new TextEncoder().encode('{"percorso":"/è"}');
    expect([...corpo]).toEqual([0, 0, 0, json.length, ...json, 0, 255, 10]);
  });

  it("carries the bytes beside the arguments, which are left without them", async () => {
    const f = vi
      .fn()
      .mockResolvedValue(new Response("true", { headers: { "Content-Type": "application/json" } }));
    vi.stubGlobal("fetch", f);
    const dati = new Uint8Array([1, 2, 3]);
    await expect(
      invoca("file_accoda", { percorso: "/a", posizione: 0, lunghezzaVista: 0 }, dati),
    ).resolves.toBe(true);
    const [url, init] = f.mock.calls[0] as [string, RequestInit];
    expect(url).toBe("ipc://localhost/file_accoda");
    expect(new Headers(init.headers).get("Content-Type")).toBe(TIPO_BUSTA);
    expect(init.body).toEqual(busta({ percorso: "/a", posizione: 0, lunghezzaVista: 0 }, [dati]));
  });
});

describe("outside the app", () => {
  it("has no host and listening does nothing", () => {
    expect(inApp()).toBe(false);
    const ferma = ascolta("richiesta-chiusura", () => {});
    expect(() => ferma()).not.toThrow();
  });
});
