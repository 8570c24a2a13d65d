# The two commands of seventy: `make run` plays the show, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=

.PHONY: run test build deps test-deps clean bench sanitize

deps:
	./scripts/install-deps.sh

test-deps:
	./scripts/install-deps.sh --test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: deps
	$(MAKE) build
	cd $(BUILD) && ./seventy $(ARGS)

test: test-deps
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	$(MAKE) build
	$(BUILD)/bench/seventy_bench --benchmark_filter='^frame/' --benchmark_counters_tabular=true
	$(BUILD)/bench/seventy_bench --benchmark_filter='-^frame/'

clean:
	rm -rf $(BUILD)

# The whole show headless under AddressSanitizer and UndefinedBehaviorSanitizer, normal and 8-bit.
sanitize: test-deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEVENTY_SANITIZE=ON -DSEVENTY_TESTS=OFF -DSEVENTY_BENCH=OFF
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && ./seventy --headless && ./seventy --headless -m
