# Thin wrapper over CMake. `make run` builds and starts the program,
# `make test` builds and runs every test.
BUILD  ?= build
NATIVE ?= $(BUILD)/native
JOBS   ?= $(shell nproc)

.PHONY: all deps build native run test clean

all: build

deps:
	@scripts/deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

native: deps
	cmake -S . -B $(NATIVE) >/dev/null
	cmake --build $(NATIVE) -j $(JOBS)

run: build
	scripts/run.sh $(BUILD)

test: build native
	scripts/test.sh $(BUILD) $(NATIVE)

clean:
	rm -rf $(BUILD)
