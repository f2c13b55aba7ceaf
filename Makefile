# Thin wrapper over CMake. `make run` builds and starts the program,
# `make test` builds and runs every test.
BUILD  ?= build
NATIVE ?= $(BUILD)/native
JOBS   ?= $(shell nproc)

.PHONY: all deps configure build native-configure native run test bench fuzz clean

# a new build folder uses Ninja; one made before keeps its generator
GEN = $(if $(wildcard $(1)/CMakeCache.txt),,-G Ninja)

all: build

deps:
	@scripts/deps.sh

configure: deps
	cmake $(call GEN,$(BUILD)) -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

native-configure: deps
	cmake $(call GEN,$(NATIVE)) -S . -B $(NATIVE) >/dev/null

native: native-configure
	cmake --build $(NATIVE) -j $(JOBS)

# only the program and what lies beside it; the Wine prefix is made meanwhile
run: configure
	scripts/run.sh --build-with "cmake --build $(BUILD) -j $(JOBS) --target winmolv" $(BUILD)

# the Win32 build, with the native, ThreadSanitizer and fuzz builds beside it
# at low priority; then the Win32 and native tests, ThreadSanitizer and the
# fuzz targets for 20 s each (scripts/testall.sh)
test: configure native-configure
	@scripts/deps.sh clang libclang-rt-14-dev
	scripts/testall.sh $(BUILD) $(NATIVE) $(JOBS) 20

# Every benchmark tests/bench/CMakeLists.txt defines: the native ones (load/save
# speed and peak memory of large songs, the staff layout, the scripting language,
# the audio engine), optimised and without sanitizers; then the Win32 ones under
# Wine (editing, undo, shaping, clipboard, views, recording, playback timing).
WIN_BENCHES := $(shell scripts/benchlist.sh win)
NATIVE_BENCHES := $(shell scripts/benchlist.sh native)
bench:
	@scripts/deps.sh libbenchmark-dev
	cmake $(call GEN,$(BUILD)/bench) -S . -B $(BUILD)/bench -DMOLV_BENCH=ON -DMOLV_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS) --target $(NATIVE_BENCHES)
	set -e; for b in $(NATIVE_BENCHES); do $(BUILD)/bench/tests/bench/$$b; done
	cmake $(call GEN,$(BUILD)) -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(WIN_BENCHES)
	bash -c '. scripts/winenv.sh && molv_wine_up $(BUILD) && trap molv_wine_down EXIT && set -e && for b in $(WIN_BENCHES); do wine $(BUILD)/tests/$$b.exe; done'

# Every libFuzzer target for FUZZ_SECONDS, side by side, each on a copy of its
# saved corpus (the saved corpora also replay in the native tests).
FUZZ_SECONDS ?= 60
fuzz:
	JOBS=$(JOBS) scripts/fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
