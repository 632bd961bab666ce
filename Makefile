# The two commands of the README: `make run` and `make test`. Both install
# what is missing first.

SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
# A recipe that fails leaves no target behind that would look finished.
.DELETE_ON_ERROR:

BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_PROVA?= build-prova
BUILD_FUZZ ?= build-fuzz

# The Node the set-up installs when the system's cannot run the locked tools
# (strumenti/dipendenze.sh): once it is there, every step below uses it.
export PATH := $(CURDIR)/strumenti/node/node_modules/.bin:$(PATH)

# Configures a CMake build folder only when it is not configured yet with the
# options given: a `make run` with nothing changed starts without CMake.
CONFIGURA := ./strumenti/configura.sh

.PHONY: run test deps web web-prova app app-prova formato verifica-formato test-cpp test-asan \
  test-fuzz test-web test-browser test-desktop test-node-debian bench FORCE

deps:
	./strumenti/dipendenze.sh

# What the interface's build reads: it runs again only when one of them is
# newer than the built page, or the browser's OAuth client has changed. The
# tests' own trees (web/e2e, web/prove) are never part of a build.
SORGENTI_WEB := $(shell find web -type f -not -name '*.test.*' -not -path 'web/e2e/*' \
  -not -path 'web/prove/*') \
  vite.config.ts tsconfig.json package.json package-lock.json
# The browser's OAuth client, from the environment, goes into the built
# interface: this file changes only when the value does.
CLIENTE_WEB := $(BUILD)/cliente-google-web
$(CLIENTE_WEB): FORCE
	@mkdir -p $(@D)
	@valore="$${MORVEL_GOOGLE_CLIENT_WEB-}"; \
	  [ -f $@ ] && [ "$$(cat $@)" = "$$valore" ] || printf '%s\n' "$$valore" > $@

dist/index.html: $(SORGENTI_WEB) $(CLIENTE_WEB)
	npm run build

# The interface's test build, in dist-prova/: the only one that honours a
# fake Google on the loopback. The test host embeds it.
dist-prova/index.html: $(SORGENTI_WEB) $(CLIENTE_WEB)
	MORVEL_WEB_PROVA=1 npm run build

web: dist/index.html
web-prova: dist-prova/index.html

# The application alone: its build folder is configured without the tests,
# and only the executable is built even where `make test-cpp` added them.
app: web
	$(CONFIGURA) $(BUILD) -DMORVEL_TEST=OFF
	cmake --build $(BUILD) --target morvel

# As root the window runs as root, and the system's verification of the user
# is never offered: the README's commands run as the user.
run: deps app
	@[ "$$(id -u)" -ne 0 ] || echo "morvel gira come root: lo sblocco con la verifica del sistema" \
	  "non è offerto. Lancia make run come utente normale." >&2
	./$(BUILD)/morvel

app-prova: web-prova
	$(CONFIGURA) $(BUILD_PROVA) -DMORVEL_AUTOMAZIONE=ON -DMORVEL_TEST=OFF \
	  -DMORVEL_DIST=$(CURDIR)/dist-prova
	cmake --build $(BUILD_PROVA) --target morvel

# What Prettier keeps: the web code and its tests, the tools, the benchmarks,
# and the Markdown pages that document them.
PRETTIER := "web/**/*.{ts,mjs,mts,css,html,json}" "strumenti/**/*.{ts,mjs}" "bench/**/*.{ts,mjs}" \
  README.md ARCHITECTURE.md bench/README.md

formato:
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp')
	npx prettier --write $(PRETTIER)

# The format and lint gates, one target each (`make test` counts them).
# madge fails on any circle among the web modules, through other modules or
# by type imports alone.
VERIFICHE := verifica-clang-format verifica-strati verifica-prettier verifica-tsc \
  verifica-eslint verifica-madge
.PHONY: $(VERIFICHE)
verifica-formato: $(VERIFICHE)
verifica-clang-format:
	clang-format --dry-run -Werror $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp')
verifica-strati:
	./strumenti/verifica-strati.sh
verifica-prettier:
	npx prettier --check $(PRETTIER)
verifica-tsc:
	npx tsc --noEmit -p tsconfig.json
verifica-eslint:
	npx eslint web
verifica-madge:
	npx madge --circular --extensions ts --ts-config tsconfig.json web

# With RISULTATI (a folder; `make test` gives one) each test layer also
# writes its counts there in a machine's format, for the summary.
junit = $(if $(RISULTATI),--output-junit $(RISULTATI)/$(1).xml)
tap = $(if $(RISULTATI),--test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=tap --test-reporter-destination=$(RISULTATI)/$(1).tap)

test-cpp: web
	$(CONFIGURA) $(BUILD) -DMORVEL_TEST=ON
	cmake --build $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j$$(nproc) $(call junit,cpp)

test-asan:
	$(CONFIGURA) $(BUILD_ASAN) -DMORVEL_APP=OFF -DMORVEL_TEST=ON -DMORVEL_SANITIZER=ON \
	  -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD_ASAN)
	cd $(BUILD_ASAN) && ctest --output-on-failure -j$$(nproc) $(call junit,asan)

# The libFuzzer targets (clang) for what the page sends: a few seconds each.
# Each target runs its few seconds even when another has failed; a failed
# one's log is printed, and any failure fails the step.
FUZZ := base64url_fuzz percorsi_fuzz
test-fuzz:
	$(CONFIGURA) $(BUILD_FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DMORVEL_FUZZ=ON -DMORVEL_APP=OFF \
	  -DMORVEL_TEST=OFF
	cmake --build $(BUILD_FUZZ) --target $(FUZZ)
	esito=0; \
	for f in $(FUZZ); do \
	  if ./$(BUILD_FUZZ)/tests/fuzz/$$f -max_total_time=3 2>$(BUILD_FUZZ)/$$f.log; then \
	    tail -1 $(BUILD_FUZZ)/$$f.log; r=ok; \
	  else \
	    cat $(BUILD_FUZZ)/$$f.log; r=fallito; esito=1; \
	  fi; \
	  $(if $(RISULTATI),echo "$$r $$f" >> $(RISULTATI)/fuzz.txt;) \
	done; \
	exit $$esito

test-web:
	npx vitest run $(if $(RISULTATI),--reporter=default --reporter=json \
	  --outputFile.json=$(RISULTATI)/web.json)

test-browser: web web-prova
	node --test --test-concurrency=1 $(call tap,browser) web/e2e/browser/

test-desktop: app-prova
	node --test --test-concurrency=1 $(call tap,desktop) web/e2e/desktop/

# Every layer in turn, each through its own target above, a failed one not
# stopping the others; then one summary of each layer's counts and time. The
# exit code says whether every layer passed.
test: deps
	MAKE="$(MAKE)" VERIFICHE="$(VERIFICHE)" node strumenti/test-completo.mjs

# On demand, not in `make test`: the set-up on a fresh clone of this tree
# with Debian 12's own Node 18 first on the PATH installs the pinned Node and
# builds the interface with it. It downloads Debian's Node and every npm
# package again, minutes that CI does not need to spend on each run.
test-node-debian:
	./strumenti/prova-node-debian.sh

# Every benchmark records its rows (ours, the reference of the same run, the
# target ratio); the table of all of them is printed at the end. The in-app
# unlock at 50,000 logins adds several minutes (seeding alone is four on a
# loaded machine): `make bench BENCH_50000=1` includes it.
BENCH_50000 ?=
bench: web app-prova
	rm -f $${MORVEL_BENCH_RISULTATI:-$${TMPDIR:-/tmp}/morvel-bench-risultati.jsonl}
	npx vitest run --config bench/vitest.config.ts
	$(CONFIGURA) build-bench -DMORVEL_APP=OFF -DMORVEL_TEST=OFF -DMORVEL_BENCH=ON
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
	node bench/bombe-memoria.mjs
	node bench/sblocco-piccolo.mjs
	$(if $(BENCH_50000),node bench/app-desktop.mjs 50000 0)
	node bench/stampa-tabella.mjs
