// The checks over logins: one-time codes and their seeds, which elements are
// passwords, the login check report, the breach check and the matching of
// web pages and phone apps to logins. Pure functions over headers and bodies;
// the breach check's only outside contact is the fetch function it is given.

export * from "./base32";
export * from "./etichette";
export * from "./otp";
export * from "./password";
export * from "./rapporto";
export * from "./violazioni";
export * from "./host";
