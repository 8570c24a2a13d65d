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
	$(BUILD)/bench/seventy_bench

clean:
	rm -rf $(BUILD)

# The whole show headless under AddressSanitizer and UndefinedBehaviorSanitizer, normal and 8-bit.
sanitize: test-deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEVENTY_SANITIZE=ON -DSEVENTY_TESTS=OFF -DSEVENTY_BENCH=OFF
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && ./seventy --headless && ./seventy --headless -m
	$(call sanitize-window,$(BUILD)-sanitize)
# The same with clang, whose UndefinedBehaviorSanitizer also sees float-to-integer overflows.
	cmake -S . -B $(BUILD)-sanitize-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEVENTY_SANITIZE=ON -DSEVENTY_TESTS=OFF -DSEVENTY_BENCH=OFF
	cmake --build $(BUILD)-sanitize-clang -j $(JOBS)
	cd $(BUILD)-sanitize-clang && ./seventy --headless && ./seventy --headless -m
	$(call sanitize-window,$(BUILD)-sanitize-clang)

# Three seconds in a window under Xvfb, third-party leaks suppressed (tests/lsan.supp). Xvfb runs
# without GLX, so SDL renders in software: Mesa's GL driver is unloaded before the leak check,
# leaving its memory unreachable where no suppression can name it.
define sanitize-window
if command -v xvfb-run >/dev/null; then \
  cd $(1) && LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
    xvfb-run -a -s "-screen 0 1280x1024x24 -extension GLX" ./seventy --stop-after=3; \
else \
  echo "sanitize: xvfb-run is missing (Debian package xvfb): no windowed run"; \
fi
endef
