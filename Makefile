# A thin front for the CMake presets: release, asan, tsan. For example `make test PRESET=asan`.
PRESET ?= release
JOBS ?= $(shell nproc)
SPOT ?= examples/three_bet_pot.json
BUILD := build/$(PRESET)
SOURCES = $(shell find $(wildcard include src standin tests fuzz bench examples) -name '*.h' -o -name '*.c' -o -name '*.cpp')

.PHONY: build solve test soak bench fuzz format check-format tidy packages configure clean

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
	cmake --build $(BUILD) -j $(JOBS) --target solve_bench service_bench history_bench batch_history_bench folder_bench
	$(BUILD)/solve_bench $(ONLY) $(RUNS)
	$(BUILD)/service_bench
	$(BUILD)/history_bench
	$(BUILD)/batch_history_bench
	$(BUILD)/folder_bench

# Builds the fuzzers with clang (preset fuzz) and runs each for FUZZ_SECONDS, one after another; for example
# `make fuzz ONLY=range_text FUZZ_SECONDS=60`. What they find lands in build/fuzz/findings; see docs/fuzzing.md.
FUZZ_SECONDS ?= 600
FUZZERS = $(filter-out replay_main,$(basename $(notdir $(wildcard fuzz/*.cpp))))

fuzz: packages
	@test -f build/fuzz/build.ninja || cmake --preset fuzz
	cmake --build build/fuzz -j $(JOBS) --target fuzzers
	@mkdir -p build/fuzz/findings
	@for name in $(or $(ONLY),$(FUZZERS)); do \
	  mkdir -p build/fuzz/corpus/$$name && \
	  build/fuzz/fuzz/$${name}_fuzzer -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	    -artifact_prefix=build/fuzz/findings/$$name- build/fuzz/corpus/$$name fuzz/corpus/$$name || exit 1; \
	done

format: packages
	@clang-format -i $(SOURCES)

check-format: packages
	@clang-format --dry-run --Werror $(SOURCES)

# clang-tidy with the checks of .clang-tidy, over what the build compiles of src/ and standin/. It needs the schema's
# generated code, and it does not know some of GCC's warning options. Only findings are printed: each file's command
# and its count of warnings from system headers, which are not shown, are left out.
TIDIED = $(CURDIR)/(src|standin)/

tidy: configure
	cmake --build $(BUILD) -j $(JOBS) --target quandrel_Proto
	@run-clang-tidy-16 -quiet -p $(BUILD) -j $(JOBS) -extra-arg=-Wno-unknown-warning-option '$(TIDIED)' \
	  > $(BUILD)/tidy.log 2>&1; status=$$?; \
	  grep -Ev '^(clang-tidy-16 .* -quiet .*|[0-9]+ warnings? generated\.)$$' $(BUILD)/tidy.log; exit $$status

packages:
	@scripts/install-packages

configure: packages
	@test -f $(BUILD)/build.ninja || cmake --preset $(PRESET)

clean:
	rm -rf build
