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
        lint bench figures tiers soak windows play-windows package-windows web package-web web-serve \
        web-bench package release clean

# The tool groups each verb installs; `make tiers` prints them with their packages.
tools_check        = tests
tools_check-page   = tests web chromium
tools_test-windows = tests windows wine
tools_test-web     = tests web chromium browsers orca
tools_test         = tests lint debian windows wine web chromium browsers orca release libcxx ci
tools_soak         = $(tools_test) soak
tools_lint         = tests lint
tools_bench        = tests libcxx
tools_figures      = tests libcxx
tools_windows      = windows
tools_play-windows = windows wine
tools_web          = web
tools_package      = debian
tools_release      = release debian windows web
TIERS = check check-page test-windows test-web test soak windows play-windows web package release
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

# The game, its manual page, metainfo and notices under $(DESTDIR)$(PREFIX);
# uninstall, with the same DESTDIR and PREFIX, removes what the last install
# wrote there and nothing else (tools/install.sh).
install: all
	bash tools/install.sh install build/play "$(DESTDIR)" "$(PREFIX)"

uninstall:
	bash tools/install.sh uninstall build/play "$(DESTDIR)" "$(PREFIX)"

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

# clang-tidy and cppcheck over the game's sources, shellcheck over the
# scripts, reuse over the licences, appstreamcli over the metainfo (the
# test `lint`).
lint:
	$(call deps)
	$(call build,check)
	bash tools/lint.sh . build/check

# Instruction counts of whole games against a lower bound (doc/performance.md),
# with libstdc++ (build/check) and with libc++ (build/libcxx); fails when
# either misses the worst turn's budget.
bench:
	$(call deps)
	$(call build,check)
	$(call build,libcxx)
	status=0; for build in build/check build/libcxx; do \
	  python3 bench/bench.py $$build || status=1; echo; done; exit $$status

# The figures in doc/*.md (the test suite's in doc/figures.md), printed
# afresh by the commands their blocks name.
figures:
	$(call deps)
	$(call build,check)
	$(call build,libcxx)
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

# kodrell.exe played under Wine in this terminal, keys and Ctrl-C as in
# `make play`, in a Wine prefix of its own (build/windows/wineprefix).
play-windows: windows
	$(call deps)
	bash tests/windows/with_wine.sh build/windows/wineprefix 0 wine build/windows/kodrell.exe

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
	python3 tools/serve.py --gzip build/web/web-package $(WEB_PORT)

# The page's weight and its parts', its time to the first prompt against the
# page of WEB_BENCH_BASE (by default the last commit whose page ran in a
# terminal emulator, the one before web/package.json was removed), and,
# unless WEB_BENCH_TESTS=0, each browser's tests' time: a report.
WEB_BENCH_BASE ?= $(shell git log --format=%H -1 --diff-filter=D -- web/package.json)^
WEB_BENCH_TESTS ?= 1
web-bench:
	$(call deps,test-web)
	$(call build,test,$(PAGE_TARGETS))
	base=$$(bash tests/web/base_page.sh . '$(WEB_BENCH_BASE)' $(CURDIR)/build/web-bench-base) && \
	KODRELL_WEB_PAGE=$(CURDIR)/build/test/kodrell.html \
	KODRELL_WEB_TEST_NPM=$(CURDIR)/build/test/tests/web/npm \
	KODRELL_WEB_TEN_TURNS=$(CURDIR)/build/test/tests/web/kodrell-ten-turns.html \
	KODRELL_WEB_BENCH_TESTS=$(WEB_BENCH_TESTS) KODRELL_WEB_BENCH_BASE_PAGE=$$base node tests/web/bench.mjs

# The Debian source and binary packages in build/deb, built by
# dpkg-buildpackage from debian/ (tools/debian_package.sh), the game in
# /usr/games.
package:
	$(call deps)
	bash tools/debian_package.sh build/deb

# The source tarball of HEAD, the three packages built from it and their
# SHA256SUMS in $(RELEASE_DIR), the same bytes anywhere (doc/release.md).
release:
	$(call deps)
	bash tools/release.sh $(RELEASE_DIR)

clean:
	rm -rf build
