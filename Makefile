# Each target installs what it needs on a fresh Debian machine first. The build trees and their
# settings are CMakePresets.json's (default: build/, asan: build-asan/, fuzz: build-fuzz/,
# bench: build-bench/), so an IDE opens the same trees; CI=true turns warnings into errors.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
SOURCES = $(shell git ls-files '*.cpp' '*.h')

.PHONY: all build run test test-asan format format-check tidy fuzz install uninstall package \
	screenshots bench clean

all: build

build:
	@tools/install-deps.sh build
	@cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)

run: build
	@tools/install-deps.sh run
	./build/dayglass

test:
	@tools/install-deps.sh test
	@cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS)
	tools/with-xvfb.sh ctest --preset default -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan:
	@tools/install-deps.sh test
	@cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	tools/with-xvfb.sh ctest --preset asan -j $(JOBS)

format:
	clang-format -i $(SOURCES)

format-check:
	@tools/install-deps.sh format
	clang-format --dry-run -Werror $(SOURCES)

# clang-tidy over our sources, every finding an error.
tidy: build
	@tools/install-deps.sh tidy
	run-clang-tidy -p build -quiet -j $(JOBS) -clang-tidy-binary $(CURDIR)/tools/clang-tidy-strict.sh \
		'^$(CURDIR)/(src|tests)/'

# A short libFuzzer run over the settings file reader and writer.
fuzz:
	@tools/install-deps.sh fuzz
	tools/fuzz.sh

# Builds as the user who owns the checkout, then copies into PREFIX, asking sudo for the copy
# only when PREFIX is not writable.
install:
	@tools/install.sh install build $(PREFIX)

# Removes what the last make install installed, as CMake's install manifest listed it.
uninstall:
	@tools/install.sh uninstall build/installed-files.txt

package: build
	@tools/install-deps.sh package
	cd build && cpack -G DEB

# Pictures of every window at scale 1, 1.25 and 2, light and dark, into screenshots/.
screenshots:
	@tools/install-deps.sh test
	@cmake --preset default -DDAYGLASS_SCREENSHOTS=ON >/dev/null
	cmake --build --preset default -j $(JOBS) --target dayglass_screenshots
	tools/with-xvfb.sh tools/screenshots.sh build screenshots

# The benchmark (not part of CI): a Release build measured side by side with a minimal Qt
# program under Xvfb. BENCH_QUICK=1 shortens every measurement for a quick check.
bench:
	@tools/install-deps.sh bench
	@cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	tools/with-xvfb.sh python3 tools/bench/run.py build-bench

clean:
	rm -rf build build-*
