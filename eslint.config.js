import tseslint from "typescript-eslint";
import strati from "./strumenti/eslint-strati.mjs";

export default tseslint.config(
  { ignores: ["dist/**", "dist-prova/**", "node_modules/**", "build*/**", "web/e2e/**/*.mjs", "web/public/statici/**"] },
  ...tseslint.configs.recommended,
  {
    files: ["web/**/*.ts"],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname } },
    plugins: { morvel: strati },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
      "no-restricted-syntax": ["error", { selector: "TSEnumDeclaration", message: "Use a frozen const object." }],
      // The layers, lowest first. A folder imports only the folders below
      // it, and only through their index; anything outside a folder (the
      // interface, the page's entry, the service worker, the test bench)
      // reaches a folder only through its index.
      "morvel/strati": [
        "error",
        {
          radice: import.meta.dirname,
          aree: {
            "web/engine": ["base", "cripto", "formato", "verifiche", "luoghi", "utenti", "cassaforte", "registro", "sincronia"],
            "web/ui": ["kit", "help", "guscio", "login", "bunch", "scambio", "verifica", "sicurezza"],
          },
        },
      ],
      // Test support keeps to the tests (web/e2e, web/prove).
      "morvel/sostegno": ["error", { radice: import.meta.dirname }],
    },
  },
  {
    // The engine knows nothing of screens or of the DOM.
    files: ["web/engine/**/*.ts"],
    rules: {
      "no-restricted-imports": [
        "error",
        {
          patterns: [
            { group: ["**/ui/**", "../ui/*"], message: "The engine must not import the interface." },
            { group: ["**/integrations", "**/integrations/**"], message: "The engine must not import the Google code: the boot hands it in." },
          ],
        },
      ],
      "no-restricted-globals": ["error", "document", "window", "HTMLElement"],
    },
  },
  {
    // The Google code sits on the engine and below the interface.
    files: ["web/integrations/**/*.ts"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [{ group: ["**/ui", "**/ui/**"], message: "web/integrations must not import the interface." }] }],
      "no-restricted-globals": ["error", "window", "HTMLElement"],
    },
  },
  {
    // Only the command-channel module talks to the host's channel.
    files: ["web/**/*.ts"],
    ignores: ["web/engine/luoghi/canale-ospite.ts", "web/**/*.test.ts"],
    rules: {
      "no-restricted-syntax": [
        "error",
        { selector: "TSEnumDeclaration", message: "Use a frozen const object." },
        { selector: "Literal[value=/^ipc:/]", message: "Call the host through luoghi/canale-ospite.ts." },
        { selector: "MemberExpression[property.name='innerHTML']", message: "Build elements; never innerHTML." },
      ],
    },
  },
);
