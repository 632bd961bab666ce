import tseslint from "typescript-eslint";

export default tseslint.config(
  { ignores: ["dist/**", "node_modules/**", "build*/**", "web/e2e/**/*.mjs", "web/public/statici/**"] },
  ...tseslint.configs.recommended,
  {
    files: ["web/**/*.ts"],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname } },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
      "no-restricted-syntax": ["error", { selector: "TSEnumDeclaration", message: "Use a frozen const object." }],
    },
  },
  {
    // The engine knows nothing of screens or of the DOM.
    files: ["web/engine/**/*.ts"],
    rules: {
      "no-restricted-imports": ["error", { patterns: [{ group: ["**/ui/**", "../ui/*"], message: "The engine must not import the interface." }] }],
      "no-restricted-globals": ["error", "document", "window", "HTMLElement"],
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
