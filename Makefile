# A thin front for the CMake presets: release, asan, tsan. For example `make test PRESET=asan`.
PRESET ?= release
JOBS ?= $(shell nproc)
SPOT ?= examples/three_bet_pot.json
BUILD := build/$(PRESET)
SOURCES = $(shell find $(wildcard include src standin tests bench examples) -name '*.h' -o -name '*.c' -o -name '*.cpp')

.PHONY: build solve test soak bench format check-format packages configure clean

build: configure
	cmake --build $(BUILD) -j $(JOBS) --target products

solve: build
	@$(BUILD)/quandrel solve "$(SPOT)"

test: configure
	cmake --build $(BUILD) -j $(JOBS)
	ctest --preset $(PRESET) -j $(JOBS)

# The long forms of the tests labelled `soak`. For example `make soak PRESET=tsan`.
soak: configure
	cmake --build $(BUILD) -j $(JOBS)
	QUANDREL_SOAK=1 ctest --preset $(PRESET) -L soak --timeout 7200

# For example `make bench ONLY=three-bet-pot RUNS=1`; see docs/performance.md.
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target solve_bench service_bench
	$(BUILD)/solve_bench $(ONLY) $(RUNS)
	$(BUILD)/service_bench

format: packages
	@clang-format -i $(SOURCES)

check-format: packages
	@clang-format --dry-run --Werror $(SOURCES)

packages:
	@scripts/install-packages

configure: packages
	@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET)

clean:
	rm -rf build
