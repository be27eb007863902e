# The two commands a newcomer needs: `make run` and `make test`.
# Each installs what is missing, configures, builds, then runs.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
WERROR := $(if $(filter true,$(CI)),-DQUORVANE_WERROR=ON,)

.PHONY: all deps configure build test run test-asan bench clean

all: build

deps:
	@scripts/install-deps

# Configured once, and again when the flags given change: the build itself
# runs CMake again whenever a CMakeLists.txt or cmake/ file changes, and
# configuring this tree takes some twenty seconds.
CONFIGURE_ARGS := -G Ninja $(WERROR) $(CMAKE_FLAGS)
configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || [ "$$(cat $(BUILD_DIR)/configure-args 2>/dev/null)" != "$(CONFIGURE_ARGS)" ]; then \
	  cmake -S . -B $(BUILD_DIR) $(CONFIGURE_ARGS) > $(BUILD_DIR).configure.log 2>&1 || { cat $(BUILD_DIR).configure.log; exit 1; }; \
	  echo "$(CONFIGURE_ARGS)" > $(BUILD_DIR)/configure-args; \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@scripts/run-tests $(BUILD_DIR)

# `make run GRPC_AREAS=users` serves the users area over gRPC;
# `make run REALTIME=off` leaves the live updates to polling.
run: build
	@GRPC_AREAS=$(GRPC_AREAS) REALTIME=$(REALTIME) scripts/run-dev $(BUILD_DIR)

# Unit and integration tests under AddressSanitizer and UBSan, in build-asan.
# ASAN_TARGETS builds only those programs and ASAN_TESTS (a CTest regular
# expression) runs only those tests; both empty: every one.
ASAN_TARGETS ?=
ASAN_TESTS ?=
test-asan:
	@$(MAKE) BUILD_DIR=build-asan CMAKE_FLAGS="-DQUORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug" configure
	@cmake --build build-asan -j $(JOBS) $(if $(ASAN_TARGETS),--target $(ASAN_TARGETS))
	@scripts/run-tests build-asan -LE ui $(if $(ASAN_TESTS),-R '$(ASAN_TESTS)')

bench: build
	@for b in $(BUILD_DIR)/bin/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD_DIR) build-asan
