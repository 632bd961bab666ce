import { defineConfig } from "vitest/config";

export default defineConfig({
  // The build's defines, as a normal build without a Google web client has them.
  define: { __MORVEL_PROVA__: "false", __MORVEL_GOOGLE_CLIENT_WEB__: '""' },
  test: {
    include: ["web/**/*.test.ts", "strumenti/**/*.test.ts"],
    exclude: ["web/e2e/**", "node_modules/**"],
    environment: "node",
    // Nothing but 127.0.0.1: a test that reaches another host fails.
    setupFiles: ["strumenti/guardia-rete.ts"],
    testTimeout: 30000,
  },
});
