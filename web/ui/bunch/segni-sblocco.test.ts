import { describe, expect, it } from "vitest";
import { SEGNO_APERTO, SEGNO_INVIO, segnaFase } from "./segni-sblocco";

describe("segnaFase", () => {
  it("keeps one mark of each name however many unlocks there are", () => {
    for (let i = 0; i < 5; i++) {
      segnaFase(SEGNO_INVIO);
      segnaFase(SEGNO_APERTO);
    }
    expect(performance.getEntriesByName(SEGNO_INVIO, "mark")).toHaveLength(1);
    expect(performance.getEntriesByName(SEGNO_APERTO, "mark")).toHaveLength(1);
    const [invio] = performance.getEntriesByName(SEGNO_INVIO, "mark");
    const [aperto] = performance.getEntriesByName(SEGNO_APERTO, "mark");
    expect(aperto!.startTime).toBeGreaterThanOrEqual(invio!.startTime);
  });
});
