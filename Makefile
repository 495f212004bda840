# Convenience front for CMake: `make run` starts the program, `make test` runs the tests.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: setup configure build run test bench clean

setup:
	@bash scripts/setup.sh

configure: setup
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD)

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure --timeout 300 -j2

bench: build
	$(BUILD)/bench/engbldr_bench
	$(BUILD)/bench/replies/engbldr_reply_bench

clean:
	rm -rf $(BUILD)
