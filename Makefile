# GNU make verbs over CMake's presets (CMakePresets.json). Each purpose has a
# folder of its own, build/PRESET, so that switching between them rebuilds
# nothing: `make` builds the game and `make play` plays it (build/play: a
# C++17 compiler and CMake 3.21 or later are all they need); `make install`
# takes PREFIX and DESTDIR. The tests come in tiers (doc/testing.md): `make
# check` is the quick native tier (build/check), `make test` every tier with
# the slow proofs (build/test). Each test verb first installs the tools of
# its groups of tools/deps.tsv (tools_VERB below) and treats warnings as
# errors, which a player's build does not.
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX  ?= /usr/local
DESTDIR ?=
SOAK_RUNS   ?= 20
WEB_PORT    ?= 8000
RELEASE_DIR ?= build/dist
MAKEFLAGS += --no-print-directory
# The Python toolkit that the tests, self-play and the benchmark import.
export PYTHONPATH := $(CURDIR)

.PHONY: all play selfplay install uninstall check check-page test test-windows test-web \
        lint bench figures tiers soak windows package-windows web package-web web-serve \
        web-bench package release clean

# The tool groups (tools/deps.tsv) each verb installs; `make tiers` prints them.
tools_check        = tests
tools_check-page   = tests web chromium
tools_test-windows = tests windows wine
tools_test-web     = tests web chromium browsers
tools_test         = tests windows wine web chromium browsers release
tools_soak         = $(tools_test) soak
tools_lint         = tests
tools_bench        = tests
tools_figures      = tests
tools_windows      = windows
tools_web          = web
tools_release      = release windows web
TIERS = check check-page test-windows test-web test soak windows web release
deps = bash tools/install_deps.sh $(tools_$@)

# $(call build,PRESET[,TARGET...]): configure build/PRESET (again: under a
# second, and it builds nothing) and build it, or only TARGETs.
build = cmake --preset $(1) && cmake --build --preset $(1) -j $(JOBS) $(if $(2),--target $(2))
# $(call ctest,PRESET,FOLDER): run a test preset; when tests fail, print the
# line that reruns them (CTest lists them as NUMBER:NAME) from this directory.
ctest = ctest --preset $(1) -j $(JOBS) || { \
	  failed=$$(sed 's/^[0-9]*://; s/[].*+?^$$()|{}\\[]/\\&/g' \
	            build/$(2)/Testing/Temporary/LastTestsFailed.log | paste -sd'|'); \
	  echo "To replay: ctest --test-dir build/$(2) -R '^($$failed)$$' --output-on-failure"; \
	  echo "(a test that draws random input printed its seed with its own replay line)"; \
	  exit 1; }

# The game only, as a player builds it.
all:
	$(call build,play)

play: all
	build/play/kodrell

# build/play/kodrell-selfplay (doc/selfplay.md); needs python3 alone.
selfplay:
	$(call build,play,kodrell selfplay)

# The game and its manual page under $(DESTDIR)$(PREFIX); uninstall removes
# what the last install wrote (CMake lists it in install_manifest.txt).
install: all
	DESTDIR="$(DESTDIR)" cmake --install build/play --prefix "$(PREFIX)"

uninstall:
	xargs -rd '\n' rm -fv -- <build/play/install_manifest.txt

# The quick tier: the native tests that catch a fault in the game within a
# minute of a fresh clone, build included; no Wine, MinGW, emscripten, node
# or browser (check_tier proves so in `make test`). The slow proofs (label
# slow) are left to `make test`.
check:
	$(deps)
	$(call build,check)
	$(call ctest,check,check)

# Everything, the slow proofs included, as CI runs it; not the quick tier's
# samples of a proof that runs here whole (label sample). One platform's
# tests alone: the Windows build under Wine (label windows), the browser
# build under node and in every browser (label web).
test test-windows test-web:
	$(deps)
	$(call build,test)
	$(call ctest,$@,test)

# The page's checks alone (label chromium): its accessibility, keyboard, zoom
# and games in Chromium, with no other browser, and only what they need built.
PAGE_TARGETS = web web_ten_turns_page web_test_npm
check-page:
	$(deps)
	$(call build,test,$(PAGE_TARGETS))
	$(call ctest,check-page,test)

# clang-tidy (.clang-tidy) and cppcheck over the game's sources; any finding
# fails. `make test` runs the same check as the test `lint`.
lint:
	$(deps)
	$(call build,check)
	bash tests/lint.sh . build/check

# Instruction counts (callgrind) of whole games under a frozen clock, set
# against the rules' own lower bound (doc/performance.md).
bench:
	$(deps)
	$(call build,check)
	python3 bench/bench.py build/check

# The figures in doc/*.md, printed afresh by the commands their blocks name
# (tools/figures.py).
figures:
	$(deps)
	$(call build,check)
	python3 tools/figures.py

# The tool groups each verb installs and their packages, as doc/testing.md
# shows them.
tiers:
	@printf '| command | tool groups it installs |\n|---|---|\n'
	@$(foreach verb,$(TIERS),printf '| `make %s` | %s |\n' '$(verb)' '$(tools_$(verb))';)
	@echo
	@bash tools/install_deps.sh --table

# The flake soak (tools/soak.sh, doc/testing.md): every windows and web test
# run SOAK_RUNS times in a row while stress-ng keeps the cores busy.
soak:
	$(deps)
	$(call build,test)
	JOBS=$(JOBS) bash tools/soak.sh build/test $(SOAK_RUNS)

# Windows (doc/windows.md): kodrell.exe (static, stripped) cross-built with
# MinGW-w64 in build/windows/, and kodrell-<version>-win64.zip there.
windows:
	$(deps)
	$(call build,windows)

package-windows: windows
	cd build/windows && cpack

# The browser build (doc/web.md): the game and its terminal page in one
# file, build/web/kodrell.html; the same as index.html in
# build/web/kodrell-<version>-web.zip; and a plain local server for it
# (http://127.0.0.1:$(WEB_PORT)/).
web:
	$(deps)
	$(call build,web)

package-web:
	bash tools/install_deps.sh $(tools_web)
	$(call build,web,package-web)

web-serve: package-web
	python3 -m http.server --bind 127.0.0.1 --directory build/web/web-package $(WEB_PORT)

# The page's weight (gzipped), its time from file:// to the first prompt in
# headless Chromium, and each engine's browser tests' time (a report, not a test).
web-bench:
	bash tools/install_deps.sh $(tools_test-web)
	$(call build,test,$(PAGE_TARGETS))
	KODRELL_WEB_PAGE=$(CURDIR)/build/test/kodrell.html \
	KODRELL_WEB_TEST_NPM=$(CURDIR)/build/test/tests/web/npm \
	KODRELL_WEB_TEN_TURNS=$(CURDIR)/build/test/tests/web/kodrell-ten-turns.html \
	KODRELL_WEB_BENCH_TESTS=1 node tests/web/bench.mjs

# The Debian package of the game and its manual page, the game in
# /usr/games, in build/release/; needs dpkg-dev (dpkg-shlibdeps works out
# the Depends field).
package:
	$(call build,release)
	cd build/release && cpack

# A release (doc/release.md): the source tarball of the commit checked out,
# and the Debian package, the Windows zip and the web zip built from it, with
# SHA256SUMS over the four, in $(RELEASE_DIR)/; the same bytes from any
# folder at any time. The builds go in $(RELEASE_DIR)-build/.
release:
	$(deps)
	bash tools/release.sh $(RELEASE_DIR)

clean:
	rm -rf build
