# Each target installs what it needs on a fresh Debian machine first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# CI turns warnings into errors.
WERROR ?= $(if $(CI),ON,OFF)

CONFIGURE = cmake -S . -B $(1) -G Ninja -DCMAKE_BUILD_TYPE=$(2) -DDAYGLASS_WERROR=$(WERROR) $(3)

.PHONY: all build run test test-asan format format-check tidy fuzz install package clean

all: build

build:
	@tools/install-deps.sh run
	@$(call CONFIGURE,$(BUILD_DIR),$(BUILD_TYPE),) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/dayglass

test:
	@tools/install-deps.sh test
	@$(call CONFIGURE,$(BUILD_DIR),$(BUILD_TYPE),) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)
	tools/with-xvfb.sh ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	@tools/install-deps.sh test
	@$(call CONFIGURE,build-asan,Debug,-DDAYGLASS_SANITIZE=ON) >/dev/null
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tools/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	tools/with-xvfb.sh ctest --test-dir build-asan --output-on-failure -j $(JOBS)

SOURCES = $(shell git ls-files '*.cpp' '*.h')

format:
	clang-format -i $(SOURCES)

format-check:
	@tools/install-deps.sh test
	clang-format --dry-run -Werror $(SOURCES)

tidy: build
	run-clang-tidy -p $(BUILD_DIR) -quiet '^$(CURDIR)/(src|tests)/'

# A short libFuzzer run over the settings file reader and writer.
fuzz:
	@tools/install-deps.sh fuzz
	tools/fuzz.sh

clean:
	rm -rf build build-* 

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

package: build
	@tools/install-deps.sh package
	cd $(BUILD_DIR) && cpack -G DEB

# Pictures of every window at scale 1 and 2, light and dark, into screenshots/.
.PHONY: screenshots
screenshots:
	@tools/install-deps.sh test
	@$(call CONFIGURE,$(BUILD_DIR),$(BUILD_TYPE),-DDAYGLASS_SCREENSHOTS=ON) >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS) --target dayglass_screenshots
	tools/with-xvfb.sh tools/screenshots.sh $(BUILD_DIR) screenshots

# The benchmark (not part of CI): a Release build measured side by side with a minimal Qt
# program under Xvfb. BENCH_QUICK=1 shortens every measurement for a quick check.
.PHONY: bench
bench:
	@tools/install-deps.sh bench
	@$(call CONFIGURE,build-bench,Release,-DDAYGLASS_BENCH=ON -DBUILD_TESTING=OFF) >/dev/null
	cmake --build build-bench -j $(JOBS)
	tools/with-xvfb.sh python3 tools/bench/run.py build-bench
