#!/usr/bin/env bash
# Cryptography benchmark: the engine's WebAssembly libsodium beside Debian's
# native libsodium on this machine. Prints one table with both figures and
# their ratio (web / native: below 1 means the web side is slower for
# throughputs; above 1 means it takes longer for Argon2id).
set -euo pipefail
radice="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

cc -O2 -o "$tmp/nativa" "$radice/bench/cifratura_nativa.c" -lsodium
"$radice/node_modules/.bin/esbuild" "$radice/bench/cifratura.ts" --bundle --platform=node \
  --format=esm --target=node20 --log-level=warning --outfile="$tmp/web.mjs"

echo "native libsodium..." >&2
"$tmp/nativa" >"$tmp/nativa.txt"
echo "web engine (WebAssembly)..." >&2
node "$tmp/web.mjs" >"$tmp/web.txt"

printf '%-26s %12s %12s %8s\n' "misura" "web" "nativa" "web/nat"
join <(sort "$tmp/web.txt") <(sort "$tmp/nativa.txt") | while read -r nome web nat; do
  case "$nome" in
    *_ms) unita="ms" ;;
    *) unita="MB/s" ;;
  esac
  printf '%-26s %12s %12s %8.2f\n' "$nome ($unita)" "$web" "$nat" "$(echo "$web / $nat" | bc -l)"
done
