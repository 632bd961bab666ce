import { describe, expect, it } from "vitest";
import {
  SEGNO_INIZIO_SALVATAGGIO,
  SEGNO_SALVATO,
  segnaInizioSalvataggio,
  segnaSalvato,
} from "./segni-salvataggio";

describe("segni del salvataggio", () => {
  it("keeps only the last save's marks, in order, however many saves", () => {
    performance.clearMarks();
    for (let i = 0; i < 50; i++) {
      segnaInizioSalvataggio();
      segnaSalvato();
    }
    const inizio = performance.getEntriesByName(SEGNO_INIZIO_SALVATAGGIO);
    const salvato = performance.getEntriesByName(SEGNO_SALVATO);
    expect(inizio).toHaveLength(1);
    expect(salvato).toHaveLength(1);
    expect(salvato[0]!.startTime).toBeGreaterThanOrEqual(inizio[0]!.startTime);
  });

  it("a failed save leaves no acknowledgement of the one before", () => {
    performance.clearMarks();
    segnaInizioSalvataggio();
    segnaSalvato();
    segnaInizioSalvataggio();
    expect(performance.getEntriesByName(SEGNO_SALVATO)).toHaveLength(0);
    expect(performance.getEntriesByName(SEGNO_INIZIO_SALVATAGGIO)).toHaveLength(1);
  });

  it("does nothing where the page has no timeline", () => {
    expect(() => {
      segnaInizioSalvataggio(null);
      segnaSalvato(null);
    }).not.toThrow();
  });
});
