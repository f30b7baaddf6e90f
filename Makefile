# Thin wrapper over CMake: `make play` and `make test` are all a newcomer needs.
BUILD ?= build
JOBS  ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure build play test bench clean

all: build

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/kodrell

test:
	bash tools/install-deps.sh
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Instruction counts (callgrind) and peak memory of whole games under a frozen
# clock, set against a hello-world (README, "Performance").
bench:
	bash tools/install-deps.sh
	$(MAKE) build
	python3 bench/bench.py $(BUILD)

# Debian package of the game and its manual page, written into $(BUILD)/;
# needs dpkg-dev (dpkg-shlibdeps works out the Depends field).
.PHONY: package
package: build
	cd $(BUILD) && cpack -G DEB

# clang-tidy (.clang-tidy) and cppcheck over the game's sources; any finding
# fails. `make test` runs the same check as the test `lint`.
.PHONY: lint
lint:
	bash tools/install-deps.sh
	$(MAKE) configure
	bash tests/lint.sh . $(BUILD)

clean:
	rm -rf $(BUILD)
