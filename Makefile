# Thin wrapper over CMake. `make` builds the game and `make play` plays it
# (a C++17 compiler and CMake are all they need); `make install` takes
# PREFIX and DESTDIR. The tests come in tiers (doc/testing.md): `make check`
# is the quick native tier, `make test-windows` and `make test-web` the
# other platforms', `make test` all of them with the slow proofs; each
# installs the tools it needs first and treats warnings as errors, which a
# player's build does not.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=
MAKEFLAGS += --no-print-directory
# $(call configure,EXTRA): the release configure every target of $(BUILD) shares.
configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(1) $(CMAKE_FLAGS)
# What a player's build and the test builds add to it.
PLAYER = -DKODRELL_WARNINGS_AS_ERRORS=OFF
TESTING = -DKODRELL_WARNINGS_AS_ERRORS=ON -DBUILD_TESTING=ON
# The Python toolkit that the tests, self-play and the benchmark import.
export PYTHONPATH := $(CURDIR)

.PHONY: all build play install selfplay harness check test test-windows test-web soak bench \
        lint package clean windows package-windows

all: build

# The game only.
build:
	$(call configure,$(PLAYER))
	cmake --build $(BUILD) -j $(JOBS) --target kodrell

play: build
	$(BUILD)/kodrell

# The game and its manual page under $(DESTDIR)$(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# $(BUILD)/kodrell-selfplay (doc/selfplay.md); needs python3 alone.
selfplay: build
	cmake --build $(BUILD) -j $(JOBS) --target selfplay

# $(call harness,GROUPS,WINDOWS,WEB): install the tool groups, configure the
# game with its tests (the other platforms' tests ON or OFF), build it all.
harness = bash tools/install_deps.sh $(1) && \
	$(call configure,$(TESTING) -DKODRELL_TEST_WINDOWS=$(2) -DKODRELL_TEST_WEB=$(3)) && \
	cmake --build $(BUILD) -j $(JOBS)
# $(call ctest,ARGS): run the suite, and print the line that reruns the
# tests that failed (CTest lists them as NUMBER:NAME), from this directory.
ctest = cd $(BUILD) && ctest --output-on-failure -j $(JOBS) $(1) || { \
	  failed=$$(sed 's/^[0-9]*://; s/[].*+?^$$()|{}\\[]/\\&/g' Testing/Temporary/LastTestsFailed.log | paste -sd'|'); \
	  echo "To replay: ctest --test-dir $(BUILD) -R '^($$failed)$$' --output-on-failure"; \
	  echo "(a test that draws random input printed its seed with its own replay line)"; \
	  exit 1; }

# The game, its native tests, the sanitizer build, self-play and the benchmark.
harness:
	$(call harness,tests,OFF,OFF)

# The quick tier: the native tests that catch a fault in the game within a
# minute of a fresh clone, build included; no Wine, MinGW, emscripten, node
# or browser (check_tier proves so in `make test`). The slow proofs (label
# slow) are left to `make test`.
check: harness
	$(call ctest,-LE slow)

# The Windows build under Wine, and the browser build under node and in browsers.
test-windows:
	$(call harness,tests windows wine,ON,OFF)
	$(call ctest,-L windows)

test-web:
	$(call harness,tests web browsers,OFF,ON)
	$(call ctest,-L web)

# Everything, the slow proofs included, as CI runs it; not the quick tier's
# samples of a proof that runs here whole (label sample).
test:
	$(call harness,,ON,ON)
	$(call ctest,-LE sample)

# The flake soak (tools/soak.sh, doc/testing.md): every windows and web test
# run SOAK_RUNS times in a row while stress-ng keeps the cores busy.
SOAK_RUNS ?= 20
soak:
	$(call harness,tests windows wine web browsers soak,ON,ON)
	JOBS=$(JOBS) bash tools/soak.sh $(BUILD) $(SOAK_RUNS)

# Instruction counts (callgrind) of whole games under a frozen clock, set
# against the rules' own lower bound (doc/performance.md).
bench: harness
	cmake --build $(BUILD) -j $(JOBS) --target bench_programs
	python3 bench/bench.py $(BUILD)

# clang-tidy (.clang-tidy) and cppcheck over the game's sources; any finding
# fails. `make check` runs the same check as the test `lint`.
lint: harness
	bash tests/lint.sh . $(BUILD)

# Debian package of the game and its manual page, written into $(BUILD)/;
# needs dpkg-dev (dpkg-shlibdeps works out the Depends field).
package: build
	cd $(BUILD) && cpack -G DEB

# Windows: kodrell.exe (static, stripped) cross-built with MinGW-w64 in
# $(WINDOWS_BUILD)/, and kodrell-<version>-win64.zip there (doc/windows.md).
WINDOWS_BUILD ?= build-windows

windows:
	bash tools/install_deps.sh windows
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw_w64_x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF $(PLAYER)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target kodrell

package-windows: windows
	cd $(WINDOWS_BUILD) && cpack -G ZIP

clean:
	rm -rf $(BUILD)

# The browser build (doc/web.md): the game and its terminal page in one
# file, $(BUILD)/web/kodrell.html; the same as index.html in
# $(BUILD)/kodrell-<version>-web.zip; and a plain local server for it
# (http://127.0.0.1:$(WEB_PORT)/).
WEB_PORT ?= 8000
.PHONY: web package-web web-serve web-bench
web:
	bash tools/install_deps.sh web
	$(call configure,$(PLAYER))
	cmake --build $(BUILD) -j $(JOBS) --target web

# The page alone (not the node build that `make web` adds for the tests).
package-web:
	bash tools/install_deps.sh web
	$(call configure)
	cmake --build $(BUILD) -j $(JOBS) --target package-web

web-serve: package-web
	python3 -m http.server --bind 127.0.0.1 --directory $(BUILD)/web-package $(WEB_PORT)

# The page's weight (gzipped) and its parts', its time from file:// to the
# first prompt in headless Chromium against the page of WEB_BENCH_BASE (by
# default the last commit before the page became a web app), and each
# engine's browser tests' time (a report, not a test).
WEB_ENV = KODRELL_WEB_PAGE=$(abspath $(BUILD))/web/kodrell.html \
          KODRELL_WEB_TEST_NPM=$(abspath $(BUILD))/tests/web/npm \
          KODRELL_WEB_TEN_TURNS=$(abspath $(BUILD))/tests/web/kodrell-ten-turns.html
WEB_BENCH_BASE ?= $(shell git log --format=%H -1 --diff-filter=A -- web/sw.js)^
web-bench:
	bash tools/install_deps.sh tests web browsers
	$(call configure,$(TESTING) -DKODRELL_TEST_WEB=ON)
	cmake --build $(BUILD) -j $(JOBS) --target web web_ten_turns_page web_test_npm
	base=$$(bash tests/web/base_page.sh . '$(WEB_BENCH_BASE)' $(abspath $(BUILD))/web-bench-base) && \
	  $(WEB_ENV) KODRELL_WEB_BENCH_TESTS=1 KODRELL_WEB_BENCH_BASE_PAGE=$$base node tests/web/bench.mjs

# The figures in doc/*.md, printed afresh by the commands their blocks name
# (tools/figures.py): the benchmark, the first prompt's wait, self-play.
.PHONY: figures
figures: harness
	python3 tools/figures.py

# A release (doc/release.md): the source tarball of the commit checked out,
# and the Debian package, the Windows zip and the web zip built from it, with
# SHA256SUMS over the four, in $(RELEASE_DIR)/; the same bytes from any
# folder at any time. The builds go in $(RELEASE_DIR)-build/.
RELEASE_DIR ?= $(BUILD)/release
.PHONY: release
release:
	bash tools/install_deps.sh release windows web
	bash tools/release.sh $(RELEASE_DIR)
