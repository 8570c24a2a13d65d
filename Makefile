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

# The web page in build-web/site (emscripten; SDL2 and libopenmpt from Debian's sources, kept in
# build-web/deps); `make test` then checks it in headless Chromium.
WEB_JOBS ?= 6
.PHONY: web
web:
	./scripts/install-deps.sh --web
	$(MAKE) $(BUILD)/CMakeCache.txt
	JOBS=$(WEB_JOBS) ./scripts/build-web.sh $(BUILD)

# The whole show headless under AddressSanitizer and UndefinedBehaviorSanitizer, normal and 8-bit.
sanitize: test-deps
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEVENTY_SANITIZE=ON -DSEVENTY_TESTS=OFF -DSEVENTY_BENCH=OFF
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && ./seventy --headless && ./seventy --headless -m
