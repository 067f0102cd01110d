# Each target installs what it needs on a fresh Debian machine first. The build trees and their
# settings are CMakePresets.json's (default: build/, asan: build-asan/, fuzz: build-fuzz/,
# bench: build-bench/), so an IDE opens the same trees; CI=true turns warnings into errors.
# Paths are quoted throughout: the checkout and PREFIX may have spaces in their names.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
SOURCES = $(shell git ls-files '*.cpp' '*.h')
# What make install installed, kept outside the build trees so that make clean keeps it.
INSTALLED = installed-files.txt

.PHONY: all build run test test-asan test-debian13 format format-check tidy fuzz install \
	uninstall package screenshots bench clean

# Under sudo (sudo make run, sudo make test) make starts again as the user who called sudo, so
# the build trees stay theirs; installing packages still gets root through sudo, which does not
# ask again. make install and make uninstall run as root only the steps that need it, and
# make test-debian13 needs root itself.
ROOT_GOALS = install uninstall test-debian13
GOALS = $(or $(MAKECMDGOALS),all)
ifneq ($(and $(filter 0,$(shell id -u)),$(filter-out 0,$(SUDO_UID)),$(filter-out $(ROOT_GOALS),$(GOALS))),)

$(firstword $(GOALS)):
	@exec setpriv --reuid=$(SUDO_UID) --regid=$(SUDO_GID) --init-groups -- \
		env HOME="$$(getent passwd $(SUDO_UID) | cut -d: -f6)" USER="$(SUDO_USER)" \
		LOGNAME="$(SUDO_USER)" $(MAKE) --no-print-directory $(GOALS)

$(filter-out $(firstword $(GOALS)),$(GOALS)):
	@:

else

all: build

# make build and make run build the program and what it installs, not the tests: a first
# make run takes a quarter of the steps of a whole build. make test builds the rest.
build:
	@tools/install-deps.sh build
	@cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target dayglass

# The packages to run come with those to build, in one round of apt.
run:
	@tools/install-deps.sh run
	@cmake --preset default >/dev/null
	cmake --build --preset default -j $(JOBS) --target dayglass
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

# make test, make format-check and make tidy in a fresh Debian 13 root made with debootstrap
# (needs root: asks sudo). JOBS passes on when given.
test-debian13:
	@$(if $(filter command line,$(origin JOBS)),JOBS="$(JOBS)") tools/test-debian13.sh

format:
	clang-format -i $(SOURCES)

format-check:
	@tools/install-deps.sh format
	clang-format --dry-run -Werror $(SOURCES)

# clang-tidy over our sources, every finding an error. It checks the tests too, whose sources
# include what the build generates for them (moc output): the whole tree is built first.
tidy: build
	@tools/install-deps.sh tidy
	cmake --build --preset default -j $(JOBS)
	tools/tidy.sh $(JOBS)

# A short libFuzzer run over the settings file reader and writer.
fuzz:
	@tools/install-deps.sh fuzz
	tools/fuzz.sh

# Builds as the user who owns the checkout, then copies into PREFIX, asking sudo for the copy
# only when PREFIX is not writable.
install:
	@tools/install.sh install build "$(PREFIX)" "$(INSTALLED)"

# Removes what the last make install installed, and the folders it made, once empty.
uninstall:
	@tools/install.sh uninstall "$(INSTALLED)"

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

# The build trees go; the list of installed files stays, for make uninstall.
clean:
	rm -rf build build-*

endif
