# The two commands of seventy: `make run` plays the show, `make test` runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: all run test build deps test-deps clean bench sanitize install uninstall deb

# `make` alone: the program and its data, as `make run` builds them, without playing.
all: deps
	$(MAKE) $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target seventy data

deps:
	./scripts/install-deps.sh

test-deps:
	./scripts/install-deps.sh --test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Only the program and its data: the tests and benchmarks are built by `make test` and `make bench`.
run: deps
	$(MAKE) $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target seventy data
	cd $(BUILD) && ./seventy $(ARGS)

# The program, its data, manual page and desktop files below PREFIX (DESTDIR is honoured);
# `make uninstall` removes what the last install from this build put there.
install: deps
	@$(call check-writable,install)
	$(MAKE) $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target seventy seventy-pack seventy-pack-manpage data desktop-files
	cmake --install "$(BUILD)" --prefix "$(PREFIX)"

uninstall:
	@$(call check-writable,uninstall)
	cmake -DMANIFEST="$(BUILD)/install_manifest.txt" -P packaging/uninstall.cmake

# Stops with advice when the install's folder (its nearest existing parent) is not writable.
define check-writable
target="$(DESTDIR)$(PREFIX)"; \
while [ ! -e "$$target" ]; do target=$$(dirname "$$target"); done; \
if [ ! -w "$$target" ]; then \
  echo "make $(1): $$target is not writable by $$(id -un): run 'sudo make $(1)' (after 'make'), or choose" \
    "another place with PREFIX=DIR (for example PREFIX=$$HOME/.local)" >&2; \
  exit 1; \
fi
endef

# A Debian package seventy_<version>_<arch>.deb in $(BUILD)-deb, built with Debian's hardening flags.
deb: test-deps
	cmake -S . -B $(BUILD)-deb -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
	  -DBUILD_TESTING=OFF -DSEVENTY_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
	cmake --build $(BUILD)-deb -j $(JOBS)
	rm -f $(BUILD)-deb/seventy_*.deb
	cd $(BUILD)-deb && cpack -G DEB
	@ls $(BUILD)-deb/seventy_*.deb

test: test-deps
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	$(MAKE) build
	$(BUILD)/bench/seventy_bench --benchmark_filter='^frame/' --benchmark_counters_tabular=true
	$(BUILD)/bench/seventy_bench --benchmark_filter='-^frame/'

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
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEVENTY_SANITIZE=ON -DBUILD_TESTING=OFF -DSEVENTY_BENCH=OFF
	cmake --build $(BUILD)-sanitize -j $(JOBS)
	cd $(BUILD)-sanitize && ./seventy --headless && ./seventy --headless -m
	$(call sanitize-window,$(BUILD)-sanitize)
# The same with clang, whose UndefinedBehaviorSanitizer also sees float-to-integer overflows.
	cmake -S . -B $(BUILD)-sanitize-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEVENTY_SANITIZE=ON -DBUILD_TESTING=OFF -DSEVENTY_BENCH=OFF
	cmake --build $(BUILD)-sanitize-clang -j $(JOBS)
	cd $(BUILD)-sanitize-clang && ./seventy --headless && ./seventy --headless -m
	$(call sanitize-window,$(BUILD)-sanitize-clang)

# Three seconds in a window under Xvfb, third-party leaks suppressed (tests/lsan.supp). Xvfb runs
# without GLX, so SDL renders in software: Mesa's GL driver is unloaded before the leak check,
# leaving its memory unreachable where no suppression can name it.
define sanitize-window
if command -v xvfb-run >/dev/null; then \
  cd $(1) && LSAN_OPTIONS="suppressions='$(CURDIR)/tests/lsan.supp'" \
    xvfb-run -a -s "-screen 0 1280x1024x24 -extension GLX" ./seventy --stop-after=3; \
else \
  echo "sanitize: xvfb-run is missing (Debian package xvfb): no windowed run"; \
fi
endef
