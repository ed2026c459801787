# Thin wrapper over the CMake presets; all build logic lives in CMake.
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps run test fuzz tsan bench format clean install-vst3 uninstall-vst3

all: test

deps:
	@bash scripts/install-deps.sh

# Builds only the program it starts (scripts/run.sh picks it).
run: deps
	cmake --preset release
	@JOBS=$(JOBS) bash scripts/run.sh build/release

# One sanitizer tree builds the tests and the fuzz targets: with clang the
# fuzz preset (libFuzzer; the fuzz runs share the test pool), with g++
# alone the debug preset, where the fuzz targets replay their corpora.
# Expanded when the recipe runs, after deps may have installed clang.
TEST_PRESET = $(if $(shell command -v clang++),fuzz,debug)
test: deps
	@$(if $(filter debug,$(TEST_PRESET)),echo "clang++ not found: fuzz targets run as corpus replays only")
	cmake --preset $(TEST_PRESET)
	cmake --build --preset $(TEST_PRESET) -j $(JOBS)
	ctest --preset $(if $(filter fuzz,$(TEST_PRESET)),fuzz-all,debug) -j $(JOBS)

# Bounded libFuzzer runs of every fuzz target, and their corpus replays
# (clang).
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz --target fuzzers -j $(JOBS)
	ctest --preset fuzz -j $(JOBS) --no-tests=ignore

# Every suite that starts threads, again under ThreadSanitizer: the programs
# of scripts/tsan-programs.txt (the first word of each line, not a comment).
TSAN_TARGETS := $(shell grep -o '^[A-Za-z0-9_]*' $(CURDIR)/scripts/tsan-programs.txt)
tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target $(TSAN_TARGETS)
	@JOBS=$(JOBS) bash scripts/run-tsan.sh build/tsan

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@bash scripts/run-benchmarks.sh build/release

# The VST3 bundle into ~/.vst3 (or $VST3_DIR), from the release build.
install-vst3: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target install-vst3

uninstall-vst3:
	cmake -DACTION=uninstall -P vst3/module/install_bundle.cmake

format:
	@bash scripts/format.sh

clean:
	rm -rf build
