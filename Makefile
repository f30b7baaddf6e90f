# Thin wrapper over CMake. `make play` builds the game alone (a C++17
# compiler and CMake are all it needs); `make test` installs the test tools,
# builds the game with its harness, and runs the whole suite.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# $(call configure,EXTRA): the release configure every target of $(BUILD) shares.
configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(1) $(CMAKE_FLAGS)

.PHONY: all build play harness test bench lint package clean windows package-windows

all: build

# The game only.
build:
	$(call configure)
	cmake --build $(BUILD) -j $(JOBS) --target kodrell

play: build
	$(BUILD)/kodrell

# The game, its tests, the sanitizer build, self-play and the benchmark.
harness:
	bash tools/install-deps.sh
	$(call configure,-DBUILD_TESTING=ON)
	cmake --build $(BUILD) -j $(JOBS)

test: harness
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) || { \
	  echo "To replay: cd $(BUILD) && ctest -R <test> --output-on-failure;" \
	       "a test that draws random input printed its seed: rerun with KODRELL_SEED=<seed>"; \
	  exit 1; }

# Instruction counts (callgrind) of whole games under a frozen clock, set
# against the rules' own lower bound (doc/performance.md).
bench: harness
	python3 bench/bench.py $(BUILD)

# clang-tidy (.clang-tidy) and cppcheck over the game's sources; any finding
# fails. `make test` runs the same check as the test `lint`.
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
	bash tools/install-deps.sh windows
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target kodrell

package-windows: windows
	cd $(WINDOWS_BUILD) && cpack -G ZIP

clean:
	rm -rf $(BUILD)

# The browser build (doc/web.md): the game and its terminal page as a static
# site in $(BUILD)/web, and a local server for it with the headers the page
# needs (http://127.0.0.1:$(WEB_PORT)/).
WEB_PORT ?= 8000
.PHONY: web web-serve web-bench
web:
	bash tools/install-deps.sh web
	$(call configure)
	cmake --build $(BUILD) -j $(JOBS) --target web

web-serve: web
	python3 web/serve.py $(BUILD)/web --port $(WEB_PORT)

# Page weight (gzipped) and time to the first prompt in headless Chromium.
WEB_ENV = KODRELL_WEB_SITE=$(abspath $(BUILD))/web KODRELL_WEB_NPM=$(abspath $(BUILD))/web-npm \
          KODRELL_SOURCE=$(CURDIR)
web-bench: web
	$(WEB_ENV) node tests/web/bench.mjs
