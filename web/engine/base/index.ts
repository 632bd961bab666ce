// The bottom of the engine: the fixed labels, tags, sizes and bounds of the
// Bunch format, and the error classes with their Italian sentences. Both
// are needed by the cryptography and by everything above it, so they sit
// below it and import nothing. Beside them, the marks on the page's
// performance timeline that the engine and the screens both leave.

export * from "./costanti";
export * from "./errori";
export * from "./segni";
