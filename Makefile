# GNU make verbs over CMake's presets (CMakePresets.json), each purpose in
# its own folder, build/PRESET, so that switching rebuilds nothing. `make`
# builds the game and `make play` plays it (a C++17 compiler and CMake 3.21+
# are all they need); the test tiers are in doc/testing.md. A verb first
# installs the tool groups of tools/deps.tsv that it needs (tools_VERB).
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

# The tool groups each verb installs; `make tiers` prints them with their packages.
tools_check        = tests
tools_check-page   = tests web chromium
tools_test-windows = tests windows wine
tools_test-web     = tests web chromium browsers orca
tools_test         = tests windows wine web chromium browsers orca release
tools_soak         = $(tools_test) soak
tools_lint         = tests
tools_bench        = tests
tools_figures      = tests
tools_windows      = windows
tools_web          = web
tools_release      = release windows web
TIERS = check check-page test-windows test-web test soak windows web release
# $(call deps[,VERB]): install the tool groups of VERB (default: this one).
deps = bash tools/install_deps.sh $(tools_$(or $(1),$@))

# $(call build,PRESET[,TARGET...]): configure build/PRESET (again: a second,
# building nothing) and build it, or only TARGETs.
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
# what the last install wrote (install_manifest.txt).
install: all
	DESTDIR="$(DESTDIR)" cmake --install build/play --prefix "$(PREFIX)"

uninstall:
	@test -f build/play/install_manifest.txt || { echo "uninstall: no make install to undo"; exit 1; }
	xargs -rd '\n' rm -fv -- <build/play/install_manifest.txt

# The quick tier: the native tests but the slow proofs; no Wine, MinGW,
# emscripten, node or browser (check_tier proves so in `make test`).
check:
	$(call deps)
	$(call build,check)
	$(call ctest,check,check)

# Every tier, as CI runs it; or one platform's tests alone (labels windows, web).
test test-windows test-web:
	$(call deps)
	$(call build,test)
	$(call ctest,$@,test)

# The page's checks alone (label chromium): its accessibility, keyboard, zoom
# and games in Chromium, with no other browser and only what they need built.
PAGE_TARGETS = web web_ten_turns_page web_test_npm
check-page:
	$(call deps)
	$(call build,test,$(PAGE_TARGETS))
	$(call ctest,check-page,test)

# clang-tidy and cppcheck over the game's sources (the test `lint`).
lint:
	$(call deps)
	$(call build,check)
	bash tests/lint.sh . build/check

# Instruction counts of whole games against a lower bound (doc/performance.md).
bench:
	$(call deps)
	$(call build,check)
	python3 bench/bench.py build/check

# The figures in doc/*.md, printed afresh by the commands their blocks name.
figures:
	$(call deps)
	$(call build,check)
	python3 tools/figures.py

tiers:
	@printf '| command | tool groups it installs |\n|---|---|\n'
	@$(foreach verb,$(TIERS),printf '| `make %s` | %s |\n' '$(verb)' '$(tools_$(verb))';)
	@echo
	@bash tools/install_deps.sh --table

# The flake soak: every windows and web test SOAK_RUNS times under load.
soak:
	$(call deps)
	$(call build,test)
	JOBS=$(JOBS) bash tools/soak.sh build/test $(SOAK_RUNS)

# kodrell.exe cross-built with MinGW-w64, and its zip (doc/windows.md).
windows:
	$(call deps)
	$(call build,windows)

package-windows: windows
	cd build/windows && cpack

# The page in one file, build/web/kodrell.html, its zip and a local server
# for it (doc/web.md).
web:
	$(call deps)
	$(call build,web)

package-web:
	$(call deps,web)
	$(call build,web,package-web)

web-serve: package-web
	python3 -m http.server --bind 127.0.0.1 --directory build/web/web-package $(WEB_PORT)

# The page's weight and its parts', its time to the first prompt against the
# page of WEB_BENCH_BASE (by default the last commit whose page ran in a
# terminal emulator, the one before web/package.json was removed), and each
# browser's tests' time: a report.
WEB_BENCH_BASE ?= $(shell git log --format=%H -1 --diff-filter=D -- web/package.json)^
web-bench:
	$(call deps,test-web)
	$(call build,test,$(PAGE_TARGETS))
	base=$$(bash tests/web/base_page.sh . '$(WEB_BENCH_BASE)' $(CURDIR)/build/web-bench-base) && \
	KODRELL_WEB_PAGE=$(CURDIR)/build/test/kodrell.html \
	KODRELL_WEB_TEST_NPM=$(CURDIR)/build/test/tests/web/npm \
	KODRELL_WEB_TEN_TURNS=$(CURDIR)/build/test/tests/web/kodrell-ten-turns.html \
	KODRELL_WEB_BENCH_TESTS=1 KODRELL_WEB_BENCH_BASE_PAGE=$$base node tests/web/bench.mjs

# The Debian package (needs dpkg-dev), the game in /usr/games.
package:
	$(call build,release)
	cd build/release && cpack

# The source tarball of HEAD, the three packages built from it and their
# SHA256SUMS in $(RELEASE_DIR), the same bytes anywhere (doc/release.md).
release:
	$(call deps)
	bash tools/release.sh $(RELEASE_DIR)

clean:
	rm -rf build
