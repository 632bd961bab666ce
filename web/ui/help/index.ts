// The manual, in the interface's language, as the shell draws it on the
// help route, with the anchors its links and the search use.

export * from "./manuale";
export * from "./manuali";
