# Convenience front for CMake: `make run` starts the program, `make test` runs the tests.
BUILD ?= build
CMAKE_FLAGS ?=
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 300

.PHONY: setup configure build run test bench package fuzz clean

setup:
	@bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

# Only the program and the demo engine: the tests and benchmarks wait for `make test`.
run: configure
	cmake --build $(BUILD) --target engbldr demo_engine
	@bash scripts/run.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j2

BENCHMARKS = engbldr_bench engbldr_window_bench startup/engbldr_startup_bench \
	replies/engbldr_reply_bench checkall/engbldr_checkall_bench bulk/engbldr_bulk_bench \
	net/engbldr_net_bench hostile/engbldr_hostile_bench cli/engbldr_cli_bench

# Every benchmark runs, even after one is over its limits; those are named at the end.
bench: build
	@over=""; for b in $(BENCHMARKS); do \
	  echo "== $$b"; $(BUILD)/bench/$$b || over="$$over $$b"; \
	done; \
	if [ -n "$$over" ]; then echo "over their limits:$$over"; exit 2; fi

# The Debian package, put beside this Makefile for `apt install ./engbldr_*.deb`.
package: build
	cd $(BUILD) && cpack -G DEB
	cp $(BUILD)/engbldr_*.deb .
	@ls engbldr_*.deb

# Each fuzz target runs FUZZ_SECONDS seconds in its own clang build directory.
fuzz: setup
	@bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD)
