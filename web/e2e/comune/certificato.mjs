// A throwaway certificate for 127.0.0.1, made with Debian's openssl, and the
// hash of its public key that Chromium's --ignore-certificate-errors-spki-list
// takes: with it the browser treats the page as a true https origin, which
// Playwright's ignoreHTTPSErrors alone does not (no service worker then).
import { execFileSync } from "node:child_process";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

export async function creaCertificato() {
  const cartella = await mkdtemp(join(tmpdir(), "morvel-tls-"));
  const chiave = join(cartella, "chiave.pem");
  const cert = join(cartella, "cert.pem");
  try {
    execFileSync(
      "openssl",
      [
        "req",
        "-x509",
        "-newkey",
        "ec",
        "-pkeyopt",
        "ec_paramgen_curve:prime256v1",
        "-nodes",
        "-days",
        "2",
        "-subj",
        "/CN=127.0.0.1",
        "-addext",
        "subjectAltName=IP:127.0.0.1",
        "-keyout",
        chiave,
        "-out",
        cert,
      ],
      { stdio: "ignore" },
    );
    const pubblica = execFileSync("openssl", ["x509", "-pubkey", "-noout", "-in", cert]);
    const der = execFileSync("openssl", ["pkey", "-pubin", "-outform", "der"], { input: pubblica });
    const impronta = execFileSync("openssl", ["dgst", "-sha256", "-binary"], { input: der });
    return {
      key: await readFile(chiave),
      cert: await readFile(cert),
      spki: impronta.toString("base64"),
    };
  } finally {
    await rm(cartella, { recursive: true, force: true });
  }
}
