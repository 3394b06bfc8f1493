# Sysop's entry points: `make test` builds and runs every test, `make play` starts a LOCAL visit
# on a fresh copy of the demo board, `make bench` runs the benchmarks.
BUILD    ?= build
CMAKEOPT ?=
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build test play bench clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKEOPT)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# A LOCAL visit on a fresh copy of the demo board, so playing never changes demo/.
play: build
	rm -rf $(BUILD)/play
	cp -R demo/board $(BUILD)/play
	cd $(BUILD)/play && $(abspath $(BUILD))/bin/vorndoor VORN.CNF pcboard LOCAL

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	$(BUILD)/bin/door_bench

clean:
	rm -rf $(BUILD)
