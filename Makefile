# make        builds build/x86/Tarvelle.exe, build/x64/Tarvelle.exe and the native tests
# make run    starts the program under Wine
# make test   builds and runs every test
BUILD   := build
JOBS    ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE   := cmake -S . -G "Unix Makefiles" -Wno-dev

.PHONY: all setup run test clean fuzz

all: setup
	@[ -f $(BUILD)/x86/CMakeCache.txt ] || $(CMAKE) -B $(BUILD)/x86 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DTARVELLE_TESTS=OFF
	@[ -f $(BUILD)/x64/CMakeCache.txt ] || $(CMAKE) -B $(BUILD)/x64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake
	@[ -f $(BUILD)/native/CMakeCache.txt ] || $(CMAKE) -B $(BUILD)/native
	cmake --build $(BUILD)/x86 -j $(JOBS)
	cmake --build $(BUILD)/x64 -j $(JOBS)
	cmake --build $(BUILD)/native -j $(JOBS)
	@printf 'subdirs("native")\nsubdirs("x64")\n' > $(BUILD)/CTestTestfile.cmake

setup:
	@scripts/setup

# Then fails if the run left anything in the machine's root folder or in the home folder.
test: all
	scripts/leftovers scripts/wine-session $(BUILD) ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

run: all
	scripts/run $(BUILD)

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
