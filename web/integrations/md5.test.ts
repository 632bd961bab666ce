import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { md5Hex } from "./md5";

const testo = (s: string) => new TextEncoder().encode(s);

describe("md5Hex", () => {
  // The test suite of RFC 1321, appendix A.5.
  it.each([
    ["", "d41d8cd98f00b204e9800998ecf8427e"],
    ["a", "0cc175b9c0f1b6a831c399e269772661"],
    ["abc", "900150983cd24fb0d6963f7d28e17f72"],
    ["message digest", "f96b697d7cb7938d525a2f31aaf161d0"],
    ["abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"],
    [
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
      "d174ab98d277d9f5a5611c2c9f419d9f",
    ],
    [
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
      "57edf4a22be3c955ac49da2e2107b67a",
    ],
  ])("RFC 1321: %j", (ingresso, atteso) => {
    expect(md5Hex(testo(ingresso))).toBe(atteso);
  });

  it("agrees with node's MD5 around the padding boundaries and on binary data", () => {
    for (const n of [55, 56, 57, 63, 64, 65, 119, 120, 1000, 70_000]) {
      const dati = Uint8Array.from({ length: n }, (_, i) => (i * 31 + (i >> 8)) & 255);
      expect(md5Hex(dati), `lunghezza ${n}`).toBe(createHash("md5").update(dati).digest("hex"));
    }
  });
});
