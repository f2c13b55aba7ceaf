# Thin wrapper over CMake. `make run` builds and starts the program,
# `make test` builds and runs every test.
BUILD  ?= build
NATIVE ?= $(BUILD)/native
JOBS   ?= $(shell nproc)

.PHONY: all deps configure build native run test bench fuzz clean

all: build

deps:
	@scripts/deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

native: deps
	cmake -S . -B $(NATIVE) >/dev/null
	cmake --build $(NATIVE) -j $(JOBS)

# only the program and what lies beside it; the Wine prefix is made meanwhile
run: configure
	scripts/run.sh --build-with "cmake --build $(BUILD) -j $(JOBS) --target winmolv" $(BUILD)

test: build native
	scripts/test.sh $(BUILD) $(NATIVE)
	JOBS=$(JOBS) scripts/tsan.sh $(BUILD)/tsan
	JOBS=$(JOBS) scripts/fuzz.sh $(BUILD)/fuzz 20

# Load/save speed of a 1,000,000-event song, optimised and without sanitizers;
# then the undo bench and the playback timing of the Win32 build under Wine.
bench:
	@scripts/deps.sh libbenchmark-dev
	cmake -S . -B $(BUILD)/bench -DMOLV_BENCH=ON -DMOLV_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS) --target bench_tarvek bench_orvaud bench_stafflayout bench_qel
	$(BUILD)/bench/tests/bench/bench_tarvek
	$(BUILD)/bench/tests/bench/bench_orvaud
	$(BUILD)/bench/tests/bench/bench_stafflayout
	$(BUILD)/bench/tests/bench/bench_qel
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target bench_undo bench_select bench_record bench_transport_win bench_trackview bench_pianoroll bench_eventlist bench_tempoview bench_faders bench_orvaud bench_staffview bench_audioview
	bash -c '. scripts/winenv.sh && molv_wine_up $(BUILD) && trap molv_wine_down EXIT && wine $(BUILD)/tests/bench_undo.exe && wine $(BUILD)/tests/bench_select.exe && wine $(BUILD)/tests/bench_record.exe && wine $(BUILD)/tests/bench_transport_win.exe && wine $(BUILD)/tests/bench_trackview.exe && wine $(BUILD)/tests/bench_pianoroll.exe && wine $(BUILD)/tests/bench_eventlist.exe && wine $(BUILD)/tests/bench_tempoview.exe && wine $(BUILD)/tests/bench_faders.exe && wine $(BUILD)/tests/bench_orvaud.exe && wine $(BUILD)/tests/bench_staffview.exe && wine $(BUILD)/tests/bench_audioview.exe'

# Every libFuzzer target for FUZZ_SECONDS, side by side, each on a copy of its
# saved corpus (the saved corpora also replay in the native tests).
FUZZ_SECONDS ?= 60
fuzz:
	JOBS=$(JOBS) scripts/fuzz.sh $(BUILD)/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD)
