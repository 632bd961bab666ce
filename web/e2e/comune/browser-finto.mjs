// A fake browser for the desktop sign-in: `xdg-open` and `google-chrome` in
// a folder put first on PATH. Each records its arguments (one per line, a
// call ended by "--") and follows its last argument with `curl -sL`, so the
// consent page's redirect reaches the application's loopback server and the
// sign-in completes without a person.
//
//   const browser = await browserFinto(cartella);
//   env: { PATH: browser.path }      // for the application
//   await browser.avvii()            // what was opened, as text

import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";

export async function browserFinto(cartella) {
  const dir = join(cartella, "browser-finto");
  await mkdir(dir, { recursive: true });
  const registro = join(dir, "avvii.txt");
  await writeFile(registro, "");
  const script = [
    "#!/bin/sh",
    `for a in "$@"; do printf '%s\\n' "$a" >> '${registro}'; url="$a"; done`,
    `printf -- '--\\n' >> '${registro}'`,
    'curl -sL -o /dev/null "$url" &',
    "",
  ].join("\n");
  for (const nome of ["xdg-open", "google-chrome"]) {
    await writeFile(join(dir, nome), script, { mode: 0o755 });
  }
  return {
    path: `${dir}:${process.env.PATH ?? ""}`,
    avvii: () => readFile(registro, "utf8"),
  };
}
