# The two commands of the README: `make run` and `make test`. Both install
# what is missing first.

SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_PROVA?= build-prova
BUILD_FUZZ ?= build-fuzz
CMAKE_GEN  := -G Ninja

.PHONY: run test deps web web-prova app app-prova formato verifica-formato test-cpp test-asan test-fuzz test-web test-browser test-desktop bench

deps:
	./strumenti/dipendenze.sh

web:
	npm run build

# The interface's test build, in dist-prova/: the only one that honours a
# fake Google on the loopback. The test host embeds it.
web-prova:
	MORVEL_WEB_PROVA=1 npm run build

app: web
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DMORVEL_TEST=ON
	cmake --build $(BUILD)

run: deps app
	./$(BUILD)/morvel

app-prova: web-prova
	cmake -S . -B $(BUILD_PROVA) $(CMAKE_GEN) -DMORVEL_AUTOMAZIONE=ON -DMORVEL_TEST=OFF \
	  -DMORVEL_DIST=$(CURDIR)/dist-prova
	cmake --build $(BUILD_PROVA)

formato:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp')
	npx prettier --write "web/**/*.{ts,css,html,json}" "strumenti/**/*.ts"

# The format and lint gates. madge fails on any circle among the web
# modules, through other modules or by type imports alone.
verifica-formato:
	clang-format --dry-run -Werror $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp')
	./strumenti/verifica-strati.sh
	npx prettier --check "web/**/*.{ts,css,html,json}" "strumenti/**/*.ts"
	npx tsc --noEmit -p tsconfig.json
	npx eslint web
	npx madge --circular --extensions ts --ts-config tsconfig.json web

test-cpp: app
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc)

test-asan:
	cmake -S . -B $(BUILD_ASAN) $(CMAKE_GEN) -DMORVEL_APP=OFF -DMORVEL_SANITIZER=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_ASAN)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j$$(nproc)

# The libFuzzer targets (clang) for what the page sends: a few seconds each.
test-fuzz:
	cmake -S . -B $(BUILD_FUZZ) $(CMAKE_GEN) -DCMAKE_CXX_COMPILER=clang++ -DMORVEL_FUZZ=ON -DMORVEL_APP=OFF -DMORVEL_TEST=OFF
	cmake --build $(BUILD_FUZZ) --target base64url_fuzz percorsi_fuzz
	for f in base64url_fuzz percorsi_fuzz; do \
	  ./$(BUILD_FUZZ)/tests/fuzz/$$f -max_total_time=3 2>$(BUILD_FUZZ)/$$f.log \
	    || { cat $(BUILD_FUZZ)/$$f.log; exit 1; }; \
	  tail -1 $(BUILD_FUZZ)/$$f.log; \
	done

test-web:
	npx vitest run

test-browser: web web-prova
	npm run test:browser

test-desktop: app-prova
	npm run test:desktop

test: deps verifica-formato test-web test-cpp test-asan test-fuzz test-browser test-desktop
	@echo "make test: every layer passed"

# Every benchmark records its rows (ours, the reference of the same run, the
# target ratio); the table of all of them is printed at the end. The in-app
# unlock at 50,000 logins adds several minutes (seeding alone is four on a
# loaded machine): `make bench BENCH_50000=1` includes it.
BENCH_50000 ?=
bench: web app-prova
	rm -f $${MORVEL_BENCH_RISULTATI:-$${TMPDIR:-/tmp}/morvel-bench-risultati.jsonl}
	npx vitest run --config bench/vitest.config.ts
	cmake -S . -B build-bench $(CMAKE_GEN) -DMORVEL_APP=OFF -DMORVEL_TEST=OFF -DMORVEL_BENCH=ON
	cmake --build build-bench --target bench_cerca_bunch bench_scrivi_molti
	./build-bench/bench/bench_cerca_bunch
	./build-bench/bench/bench_scrivi_molti
	node bench/accoda-browser.mjs
	node bench/apertura-browser.mjs
	node bench/ponte-browser.mjs
	node bench/ricerca-login.mjs
	node bench/pannello-bunch.mjs
	node bench/login-schermate.mjs
	node bench/app-desktop.mjs
	node bench/sblocco-piccolo.mjs
	$(if $(BENCH_50000),node bench/app-desktop.mjs 50000 0)
	node bench/stampa-tabella.mjs
