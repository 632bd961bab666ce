// `make test`'s summary: the counts read from each layer's report, and the
// rule that any failed layer fails the whole run, counts or not.

import { describe, expect, it } from "vitest";
import {
  contaFuzz,
  contaJunit,
  contaTap,
  contaVitest,
  riepilogo,
  type RigaStrato,
} from "./test-completo.mjs";

describe("the layers' reports", () => {
  it.each([
    [
      "Vitest's JSON (skipped and todo both count as skipped)",
      contaVitest,
      JSON.stringify({
        numTotalTests: 10,
        numPassedTests: 6,
        numFailedTests: 1,
        numPendingTests: 2,
        numTodoTests: 1,
      }),
      { passati: 6, falliti: 1, saltati: 3 },
    ],
    [
      "CTest's JUnit (a test that exits 77 is skipped, a disabled one too)",
      contaJunit,
      `<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)"
	tests="12"
	failures="2"
	disabled="1"
	skipped="3"
	hostname=""
	time="4"
	timestamp="2026-12-14T17:51:29"
	>
	<testcase name="VerificaPolkit" classname="VerificaPolkit" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
	</testcase>
</testsuite>`,
      { passati: 6, falliti: 2, saltati: 4 },
    ],
    [
      "the TAP of node's test runner (its closing lines, not a subtest's)",
      contaTap,
      `TAP version 13
# Subtest: suite
    # Subtest: a
    ok 1 - a
    1..1
ok 1 - suite
# Subtest: b
not ok 2 - b
1..2
# tests 9
# suites 1
# pass 5
# fail 1
# cancelled 1
# skipped 1
# todo 1
# duration_ms 12.5`,
      { passati: 5, falliti: 2, saltati: 2 },
    ],
    [
      "the fuzzing step's lines",
      contaFuzz,
      "ok base64url_fuzz\nfallito percorsi_fuzz\n",
      { passati: 1, falliti: 1, saltati: 0 },
    ],
  ])("%s", (_, conta, testo, atteso) => {
    expect(conta(testo)).toEqual(atteso);
  });

  it("a TAP stream cut before its summary is no count at all", () => {
    expect(() => contaTap("TAP version 13\nok 1 - a\n")).toThrow();
  });
});

describe("riepilogo", () => {
  const buono: RigaStrato = {
    nome: "web units (Vitest)",
    ms: 125_000,
    uscitaPulita: true,
    conteggi: { passati: 3475, falliti: 0, saltati: 2 },
  };

  it("lists each layer with its counts and time, then the total", () => {
    const { testo, esito } = riepilogo([
      buono,
      {
        nome: "fuzzing",
        ms: 9_000,
        uscitaPulita: true,
        conteggi: { passati: 2, falliti: 0, saltati: 0 },
      },
    ]);
    expect(esito).toBe(0);
    expect(testo.split("\n")).toEqual([
      "layer               passed  failed  skipped    time",
      "web units (Vitest)    3475       0        2  2m 05s  ok",
      "fuzzing                  2       0        0      9s  ok",
      "total                 3477       0        2  2m 14s",
      "make test: every layer passed",
    ]);
  });

  it.each<[string, RigaStrato]>([
    [
      "a failed test",
      { ...buono, uscitaPulita: false, conteggi: { passati: 3474, falliti: 1, saltati: 2 } },
    ],
    [
      "a build that broke before any test ran (no report)",
      { ...buono, uscitaPulita: false, conteggi: undefined },
    ],
    [
      "a step that ended with an error though its report shows none",
      { ...buono, uscitaPulita: false },
    ],
    [
      "a layer that found no test to run",
      { ...buono, conteggi: { passati: 0, falliti: 0, saltati: 0 } },
    ],
  ])("fails the run on %s, naming the layer", (_, riga) => {
    const { testo, esito } = riepilogo([riga, { ...buono, nome: "desktop" }]);
    expect(esito).toBe(1);
    expect(testo).toMatch(/^web units \(Vitest\) .* FAILED$/m);
    expect(testo.split("\n").at(-1)).toBe("make test: FAILED: web units (Vitest)");
  });
});
