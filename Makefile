# The two commands of the README: `make run` and `make test`.
BUILD_TYPE ?= RelWithDebInfo
WERROR ?= OFF
JOBS ?= $(shell nproc)
CMAKE_COMMON = -G Ninja -DTABLEDOC_WERROR=$(WERROR)

.PHONY: deps build build-asan run test test-release test-asan clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B build $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build build -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DTABLEDOC_SANITIZE=ON \
	    -DTABLEDOC_BENCH=OFF
	cmake --build build-asan -j $(JOBS)

run: build
	scripts/run-demo.sh build/app/tabledoc

test-release: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: build-asan
	cd build-asan && ctest --output-on-failure -j $(JOBS)

test: test-release test-asan

clean:
	rm -rf build build-asan
