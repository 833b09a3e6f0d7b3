# make        builds build/x86/Tarvelle.exe, build/x64/Tarvelle.exe and the native tests
# make run    starts the program under Wine
# make test   builds and runs every test, test-x86 too
# make dist   writes the release zip and its SHA-256 into dist/
# The builds are described in CMakePresets.json, each in build/<preset>.
BUILD   := build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
# Configures a preset's build the first time; later builds configure again as CMake sees fit.
configure = @[ -f $(BUILD)/$(1)/CMakeCache.txt ] || cmake --preset $(1)

.PHONY: all setup run test test-here clean fuzz dist test-x86

all: setup
	$(call configure,x86)
	$(call configure,x64)
	$(call configure,native)
	cmake --build --preset x86 -j $(JOBS)
	cmake --build --preset x64 -j $(JOBS)
	cmake --build --preset native -j $(JOBS)

setup:
	@scripts/setup

# Every test, here and on the emulated 32-bit machine; then fails if the run left anything in
# the machine's root folder or in the home folder.
test: all
	scripts/leftovers $(MAKE) --no-print-directory test-here test-x86

# The tests that run on this machine, native and the 64-bit build's under Wine, in one ctest
# with one summary (the test preset "all").
test-here: all
	scripts/wine-session $(BUILD) ctest --preset all -j $(JOBS)

# The release: the 32-bit programs with LISEZMOI.txt and SHA256SUMS, the same bytes from
# every build of one commit, and beside it the zip's own SHA-256 to publish with it.
dist: setup
	$(call configure,x86)
	cmake --build --preset x86 -j $(JOBS)
	scripts/dist $(BUILD)/x86 dist

# The zip's programs on an emulated 32-bit machine, worked by 32-bit builds of the companion's
# tests and of the end-to-end driver. The machine's image is made once, in the user's cache.
test-x86: all dist
	$(call configure,x86-tests)
	cmake --build --preset x86-tests -j $(JOBS) --target cli_tests e2e_tests e2e_shots
	tests/x86/run $(BUILD) dist/$(shell scripts/dist --name)

# Says at once when there is no display, then builds only the program it starts. A prefix it
# makes leaves the program's windows to Wine, as the tests' do; one already there is kept.
run:
	@scripts/run --display
	@$(MAKE) --no-print-directory setup
	@$(MAKE) --no-print-directory program-$$(scripts/run --build)
	scripts/run $(BUILD)

# One Windows build's program alone, configured by its preset, so `all` goes on from it.
program-%:
	$(call configure,$*)
	cmake --build --preset $* -j $(JOBS) --target Tarvelle

# Pictures of each window and box under Wine and Xvfb, into docs/screenshots/.
.PHONY: screenshots
screenshots: all
	scripts/screenshots $(BUILD)

clean:
	rm -rf $(BUILD)

fuzz: setup
	scripts/fuzz $(FUZZ_SECONDS)

# Figures into docs/benchmarks.md: idle CPU, start-up, writes on big files, sizes. Not a test.
.PHONY: bench
bench: all
	scripts/bench $(BUILD)
