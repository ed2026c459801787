# Thin wrapper over the CMake presets; all build logic lives in CMake.
JOBS ?= $(shell nproc)
export CCACHE_BASEDIR := $(CURDIR)

.PHONY: all deps run test fuzz tsan bench format clean

all: test

deps:
	@bash scripts/install-deps.sh

run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@bash scripts/run.sh build/release

test: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	@if command -v clang++ >/dev/null; then $(MAKE) --no-print-directory fuzz; \
	 else echo "clang++ not found: fuzz targets run as corpus replays only"; fi
	ctest --preset debug -j $(JOBS)

# Bounded libFuzzer runs of every fuzz target (clang).
fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz --target fuzzers -j $(JOBS)
	ctest --preset fuzz -j $(JOBS) --no-tests=ignore

# The cross-thread suites again under ThreadSanitizer.
TSAN_TARGETS := kmo_base_tests kmo_text_tests
tsan: deps
	cmake --preset tsan
	cmake --build --preset tsan -j $(JOBS) --target $(TSAN_TARGETS)
	@bash scripts/run-tsan.sh build/tsan

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	@bash scripts/run-benchmarks.sh build/release

format:
	@bash scripts/format.sh

clean:
	rm -rf build
