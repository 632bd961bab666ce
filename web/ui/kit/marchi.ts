// The two brand marks, each a single stroked path on a 24-unit square.
// "morvel" is a key ring at the top holding three keys; "morvlini", the
// phone edition's, is one key inside a phone. The desktop interface draws
// only the small "morvel" mark.

export type NomeMarchio = "morvel" | "morvlini";

export interface Disegno {
  readonly d: string;
  readonly spessore: number;
}

const anello = "M9.6 4.6a2.4 2.4 0 1 0 4.8 0a2.4 2.4 0 1 0 -4.8 0";

export const tabellaMarchi: Readonly<Record<NomeMarchio, { grande: Disegno; piccolo: Disegno }>> =
  Object.freeze({
    morvel: {
      grande: {
        d:
          anello +
          "M10.3 11.2a1.7 1.7 0 1 0 3.4 0a1.7 1.7 0 1 0 -3.4 0M12 12.9v8.6M12 19.3h1.8M12 17.1h1.3" +
          "M5 10.4a1.7 1.7 0 1 0 3.4 0a1.7 1.7 0 1 0 -3.4 0M6.2 11.9l-2.3 7.6M4.5 17.6l1.6.5" +
          "M15.6 10.4a1.7 1.7 0 1 0 3.4 0a1.7 1.7 0 1 0 -3.4 0M17.8 11.9l2.3 7.6M19.5 17.6l-1.6.5" +
          "M10.6 6.8l-2.6 2.2M12 7v2.5M13.4 6.8l2.6 2.2",
        spessore: 1.62,
      },
      piccolo: {
        d:
          anello +
          "M10.5 11.5a1.5 1.5 0 1 0 3 0a1.5 1.5 0 1 0 -3 0M12 13v8M12 19h1.8" +
          "M4.8 11.5l-1.8 7.5M19.2 11.5l1.8 7.5M10.4 6.6l-4.8 3.8M13.6 6.6l4.8 3.8",
        spessore: 2.4,
      },
    },
    morvlini: {
      grande: {
        d:
          "M7 2.5h10a1.5 1.5 0 0 1 1.5 1.5v16a1.5 1.5 0 0 1 -1.5 1.5h-10a1.5 1.5 0 0 1 -1.5 -1.5v-16a1.5 1.5 0 0 1 1.5 -1.5" +
          "M10.2 9.5a1.8 1.8 0 1 0 3.6 0a1.8 1.8 0 1 0 -3.6 0M12 11.3v5.2M12 15h1.5M11 18.8h2",
        spessore: 1.84,
      },
      piccolo: {
        d:
          "M7 2.5h10a1.5 1.5 0 0 1 1.5 1.5v16a1.5 1.5 0 0 1 -1.5 1.5h-10a1.5 1.5 0 0 1 -1.5 -1.5v-16a1.5 1.5 0 0 1 1.5 -1.5" +
          "M10.4 9.5a1.6 1.6 0 1 0 3.2 0a1.6 1.6 0 1 0 -3.2 0M12 11.1v5M12 14.8h1.4",
        spessore: 2.34,
      },
    },
  });
