// The interface's kit: the element builder, icons and marks, menus, dialogs,
// fields, the combo box, list windowing, formatting of dates and hosts, and
// the language with its dictionary. Everything above draws with these and
// nothing here knows a screen, the shell or the engine's manager.

export * from "./nodi";
export * from "./menu";
export * from "./dialoghi";
export * from "./campi";
export * from "./combo";
export * from "./finestra";
export * from "./fuoco-visibile";
export * from "./formato";
export * from "./lingua";
export * from "./conti";
export * from "./file-locali";
export { dizionario } from "./dizionario";
