import { defineConfig } from "vitest/config";

// Benchmarks run on demand (`make bench`), never in `make test`: they print
// figures and assert nothing about time.
export default defineConfig({
  test: {
    include: ["bench/**/*.bench.ts"],
    environment: "node",
    testTimeout: 600_000,
  },
});
