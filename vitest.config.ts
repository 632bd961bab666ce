import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["web/**/*.test.ts", "strumenti/**/*.test.ts"],
    exclude: ["web/e2e/**", "node_modules/**"],
    environment: "node",
    testTimeout: 30000,
  },
});
