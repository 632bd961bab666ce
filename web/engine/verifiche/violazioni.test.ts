import { createServer, type IncomingHttpHeaders } from "node:http";
import type { AddressInfo } from "node:net";
import { describe, expect, it, vi } from "vitest";
import { controllaViolazioni, sha256Hex } from "./violazioni";

// SHA-1 of "password" and of "123456".
const password = { prefisso: "5BAA6", suffisso: "1E4C9B93F3F0682250B6CF8331B7EE68FD8" };
const numeri = { prefisso: "7C4A8", suffisso: "D09CA3762AF61E59520943DC26494F8941B" };
const indirizzo = "https://range.example";

function finto(risposte: Record<string, string | number>) {
  return vi.fn(async (url: string | URL | Request) => {
    const prefisso = String(url).slice(-5);
    const r = risposte[prefisso] ?? "";
    return typeof r === "number" ? new Response("", { status: r }) : new Response(r);
  });
}

describe("controllaViolazioni", () => {
  it("reads the counts of each key's suffix, whatever the line form", async () => {
    const recupera = finto({
      [password.prefisso]: [
        "0018A45C4D1DEF81644B54AB7F969B88D65:1",
        `${password.suffisso.toLowerCase()}:9659365\r`,
        "00D4F6E8FA6EECAD2A3AA415EEC418D38EC:0",
        "",
      ].join("\r\n"),
      [numeri.prefisso]: `  ${numeri.suffisso}:abc  \n${numeri.suffisso}:5`,
    });
    const progresso = vi.fn();
    const esito = await controllaViolazioni(
      [
        { chiave: "a/1", valore: "password" },
        { chiave: "b/1", valore: "123456" },
        { chiave: "c/1", valore: "password" },
        { chiave: "d/1", valore: "una frase che nessuno ha usato" },
      ],
      indirizzo + "/",
      recupera,
      progresso,
    );
    expect(Object.fromEntries(esito)).toEqual({
      "a/1": 9659365,
      "b/1": 0,
      "c/1": 9659365,
      "d/1": 0,
    });
    // One query per distinct prefix, in order of first appearance.
    const chiamate = recupera.mock.calls.map(([url]) => String(url));
    expect(chiamate.slice(0, 2)).toEqual([
      `${indirizzo}/range/${password.prefisso}`,
      `${indirizzo}/range/${numeri.prefisso}`,
    ]);
    expect(chiamate).toHaveLength(3);
    expect(progresso.mock.calls).toEqual([
      [1, 3],
      [2, 3],
      [3, 3],
    ]);
  });

  it("fails on the first unsuccessful answer and asks nothing more", async () => {
    const recupera = finto({ [password.prefisso]: 503 });
    await expect(
      controllaViolazioni(
        [
          { chiave: "a", valore: "password" },
          { chiave: "b", valore: "123456" },
        ],
        indirizzo,
        recupera,
      ),
    ).rejects.toThrow("Have I Been Pwned ha risposto 503");
    expect(recupera).toHaveBeenCalledTimes(1);
  });

  it("lets a network failure pass through", async () => {
    const caduta = new TypeError("fetch failed");
    const recupera = vi.fn(() => Promise.reject(caduta));
    await expect(
      controllaViolazioni([{ chiave: "a", valore: "x" }], indirizzo, recupera),
    ).rejects.toBe(caduta);
  });

  it("asks nothing for no values", async () => {
    const recupera = finto({});
    expect((await controllaViolazioni([], indirizzo, recupera)).size).toBe(0);
    expect(recupera).not.toHaveBeenCalled();
  });

  it("asks a real server with padding and neither cookie nor referrer", async () => {
    const viste: { url?: string; headers: IncomingHttpHeaders }[] = [];
    const server = createServer((req, res) => {
      viste.push({ url: req.url, headers: req.headers });
      res.end(`${password.suffisso}:9659365\r\n`);
    });
    await new Promise<void>((pronto) => server.listen(0, "127.0.0.1", pronto));
    try {
      const { port } = server.address() as AddressInfo;
      const esito = await controllaViolazioni(
        [{ chiave: "k", valore: "password" }],
        `http://127.0.0.1:${port}`,
      );
      expect(esito.get("k")).toBe(9659365);
      expect(viste).toHaveLength(1);
      expect(viste[0]?.url).toBe(`/range/${password.prefisso}`);
      expect(viste[0]?.headers["add-padding"]).toBe("true");
      expect(viste[0]?.headers).not.toHaveProperty("cookie");
      expect(viste[0]?.headers).not.toHaveProperty("referer");
    } finally {
      await new Promise((fine) => server.close(fine));
    }
  });
});

describe("sha256Hex", () => {
  it.each([
    ["", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"],
    ["è", "97c916cd94785d7b9b52ae7013c267854f275691ddaae212bc1c07f639b8a0c7"],
  ])("%j", async (testo, atteso) => {
    expect(await sha256Hex(testo)).toBe(atteso);
  });
});
