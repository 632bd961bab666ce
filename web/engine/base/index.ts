// The bottom of the engine: the fixed labels, tags, sizes and bounds of the
// Bunch format, and the error classes with their Italian sentences. Both
// are needed by the cryptography and by everything above it, so they sit
// below it and import nothing.

export * from "./costanti";
export * from "./errori";
