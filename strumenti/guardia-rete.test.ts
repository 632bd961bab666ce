import { describe, expect, test } from "vitest";
import net from "node:net";
import { destinazionePermessa, svuotaVietate } from "./guardia-rete";

describe("destinazionePermessa", () => {
  test.each([
    [{ host: "127.0.0.1" }, true],
    [{ path: "/tmp/socket" }, true],
    [{ host: "localhost" }, false],
    [{ host: "::1" }, false],
    [{ host: "api.pwnedpasswords.com" }, false],
    [{ host: "127.0.0.2" }, false],
  ])("%j → %s", (d, atteso) => {
    expect(destinazionePermessa(d)).toBe(atteso);
  });

  test("a connection to another host is refused before it leaves, and recorded", async () => {
    await expect(fetch("http://192.0.2.1/")).rejects.toThrow();
    expect(() => net.connect(9, "192.0.2.1")).toThrow("Connessione vietata nei test: 192.0.2.1");
    expect(svuotaVietate()).toEqual(["192.0.2.1", "192.0.2.1"]);
  });
});
