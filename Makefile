# make        builds build/x86/Tarvelle.exe, build/x64/Tarvelle.exe and the native tests
# make run    installs what the program needs, builds it and starts it under Wine
# make test   installs the tests' tools, builds, and runs every test: test-here, then test-x86
# make dist   writes the release zip and its SHA-256 into dist/
# Each installs what it needs from Debian's archive first (scripts/setup run, build or test).
# The builds are described in CMakePresets.json, each in build/<preset>.
BUILD   := build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
# Configures a preset's build the first time; later builds configure again as CMake sees fit.
configure = @[ -f $(BUILD)/$(1)/CMakeCache.txt ] || cmake --preset $(1)

.PHONY: all setup setup-run setup-build setup-test run test test-here clean fuzz dist test-x86

all: setup-build
	$(call configure,x86)
	$(call configure,x64)
	$(call configure,native)
	cmake --build --preset x86 -j $(JOBS)
	cmake --build --preset x64 -j $(JOBS)
	cmake --build --preset native -j $(JOBS)

setup: setup-test
setup-run setup-build setup-test:
	@scripts/setup $(@:setup-%=%)

# Every test, here and on the emulated 32-bit machine, the second even when the first failed;
# then what each gave. Fails if either failed, or if the run left anything in the machine's root
# folder or in the home folder.
test: setup-test all
	scripts/leftovers scripts/test $(BUILD) $(MAKE) --no-print-directory

# The tests that run on this machine, native and the 64-bit build's under Wine, in one ctest
# with one summary (the test preset "all").
test-here: setup-test all
	scripts/wine-session $(BUILD) ctest --preset all -j $(JOBS)

# The release: the 32-bit programs with LISEZMOI.txt and SHA256SUMS, the same bytes from
# every build of one commit, and beside it the zip's own SHA-256 to publish with it.
dist: setup-build
	$(call configure,x86)
	cmake --build --preset x86 -j $(JOBS)
	scripts/dist $(BUILD)/x86 dist

# The zip's programs on an emulated 32-bit machine, worked by 32-bit builds of the companion's
# tests and of the end-to-end driver. The machine's image is made once, in the user's cache.
test-x86: setup-test all dist
	$(call configure,x86-tests)
	cmake --build --preset x86-tests -j $(JOBS) --target cli_tests e2e_tests e2e_shots
	tests/x86/run $(BUILD) dist/$(shell scripts/dist --name)

# Says at once when there is no display, then installs and builds only the program it starts.
# Its windows are the window manager's, or Wine's on a display with none (scripts/run).
run:
	@scripts/run --display
	@$(MAKE) --no-print-directory setup-run
	@$(MAKE) --no-print-directory program-$$(scripts/run --build)
	scripts/run $(BUILD)

# One Windows build's program alone, configured by its preset, so `all` goes on from it.
program-%:
	$(call configure,$*)
	cmake --build --preset $* -j $(JOBS) --target Tarvelle

# Pictures of each window and box under Wine and Xvfb, into docs/screenshots/.
.PHONY: screenshots
screenshots: setup-test all
	scripts/screenshots $(BUILD)

clean:
	rm -rf $(BUILD)

fuzz: setup-test
	scripts/fuzz $(FUZZ_SECONDS)

# Figures into docs/benchmarks.md: idle CPU, start-up, writes on big files, sizes. Not a test.
.PHONY: bench
bench: setup-test all
	scripts/bench $(BUILD)
