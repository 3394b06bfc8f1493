# Sysop's entry points: `make` builds the five programs, `make play` starts a LOCAL visit on a
# fresh copy of the demo board, `make test` builds and runs every test, `make bench` runs the
# benchmarks, `make install` installs them (PREFIX, DESTDIR), `make package` makes a Debian
# package. `make fuzz` probes what the door takes from outside (with clang, FUZZ_SECONDS each).
BUILD    ?= build
CMAKEOPT ?=
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
DESTDIR  ?=
FUZZ_SECONDS ?= 30
FUZZ_BUILD   ?= build-fuzz
FUZZERS      := drop_file telnet_line utf8_line

.PHONY: all build test play bench fuzz install package clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKEOPT)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The programs first: building them also brings a build folder of an older layout up to date.
test: build
	cmake --build $(BUILD) -j $(JOBS) --target all_tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# A LOCAL visit on a fresh copy of the demo board, so playing never changes demo/. It plays on
# the terminal, so a pipe or a script gets told so instead of a door waiting for keys.
play:
	@if [ ! -t 0 ] || [ ! -t 1 ]; then \
	  echo "make play: LOCAL play needs a terminal: run it in a terminal window, not in a pipe or a script" >&2; \
	  exit 1; \
	fi
	@$(MAKE) --no-print-directory build
	rm -rf $(BUILD)/play
	cp -R demo/board $(BUILD)/play
	cd $(BUILD)/play && $(abspath $(BUILD))/bin/vorndoor VORN.CNF pcboard LOCAL

bench: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	$(BUILD)/bin/door_bench

# Each libFuzzer harness for FUZZ_SECONDS, from the seeds in tests/fuzz/seeds and what earlier
# runs found ($(FUZZ_BUILD)/corpus); an input that breaks one is kept in $(FUZZ_BUILD)/crashes.
fuzz:
	@command -v clang++ >/dev/null 2>&1 || { \
	  echo "make fuzz: the harnesses are built with clang++ (libFuzzer), which is not installed" >&2; \
	  exit 1; \
	}
	@[ -f $(FUZZ_BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DBRIMWOLD_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers
	@mkdir -p $(FUZZ_BUILD)/crashes
	@set -e; for f in $(FUZZERS); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$f; \
	  echo "== $$f: $(FUZZ_SECONDS) s"; \
	  $(FUZZ_BUILD)/fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    -artifact_prefix=$(FUZZ_BUILD)/crashes/$$f- \
	    $(FUZZ_BUILD)/corpus/$$f tests/fuzz/seeds/$$f; \
	done

# Stripped programs, manual pages and the demo board under $(DESTDIR)$(PREFIX).
install: build
	DESTDIR='$(if $(DESTDIR),$(abspath $(DESTDIR)))' cmake --install $(BUILD) --prefix '$(PREFIX)' --strip

# $(BUILD)/brimwold_VERSION_ARCH.deb, installing under /usr.
package: build
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD)
