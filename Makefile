# Entry points. `make demo` renders the built-in demo loop through the plug-in; `make test` runs
# every test. Both install what is missing first (scripts/setup.sh) and build incrementally.

BUILD_DIR ?= build
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
RENDER    := $(BUILD_DIR)/bin/lunavere-render
DEMO_DIR  := $(BUILD_DIR)/demo
ARTEFACTS := $(BUILD_DIR)/Lunavere_artefacts/Release

# Robustness jobs (see the README, "Host checks, sanitizers, fuzzing and soak"). Each sanitizer has its own tree.
# BUILD_LOCK is prefixed to every build command (e.g. BUILD_LOCK="flock /tmp/some.lock" where
# several people build on one machine).
BUILD_LOCK   ?=
ASAN_DIR     ?= build-asan
TSAN_DIR     ?= build-tsan
FUZZ_SECONDS ?= 60
SOAK_MINUTES ?= 60
# -noreset: by default Xvfb resets whenever its last client disconnects, and drops every client
# that connected during the reset (XOpenDisplay fails, or the first write dies of SIGPIPE). With
# one short test process after another, two at a time, some connect in that window.
XVFB         := xvfb-run -a -s "-screen 0 1920x1080x24 -noreset"
# The AddressSanitizer tree is built with clang, whose libFuzzer the state fuzzer needs; the
# ThreadSanitizer tree with the default compiler (gcc), like the release build.
SAN_CMAKE     = -DCMAKE_BUILD_TYPE=Release $(2) \
                -DCMAKE_PROJECT_Lunavere_INCLUDE=$(CURDIR)/cmake/Sanitizers.cmake -DLUNAVERE_SANITIZER=$(1)
CLANG        := -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
SAN_ENV       = LUNAVERE_TEST_TMP=$(CURDIR)/$(1)/test-tmp \
                ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
                UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(CURDIR)/tests/sanitizers/ubsan.supp \
                TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:report_mutex_bugs=0:suppressions=$(CURDIR)/tests/sanitizers/tsan.supp
# Tests that compare speeds mean nothing under a sanitizer's slowdown; `make asan` leaves them out,
# and the check of the generated scene pictures, which `make asan` does not build (`make test` does).
ASAN_FILTER  ?= -*NotSlowerThan*:*CostsATenthOfMusic:Resources.SceneSetsAreCompleteAndDecode
# `make asan` runs one test suite per process, ASAN_JOBS at a time on one X server (most tests keep
# one core busy); each process ends with its own leak check. ASAN_JOBS=1 runs them one by one.
ASAN_JOBS    ?= $(JOBS)
# The tests that run several threads at once, and the vectorscope's, whose ring the audio thread
# shares: ThreadSanitizer's share of the suite.
TSAN_TESTS   := LockFreeFifo.*:NotificationQueue.*:Vectorscope*:ConcurrentHostCalls.*:TvSceneLoading.*

# Formatting: the style in .clang-format, which clang-format 14 reads (another version lays some
# lines out differently, so the targets refuse one). Every .h and .cpp under client/, tests/ and
# tools/; regions between `// clang-format off` and `// clang-format on` are left as written.
CLANG_FORMAT ?= clang-format
FORMAT_FILES  = $(sort $(shell find client tests tools -type f \( -name '*.h' -o -name '*.cpp' \)))

.PHONY: all setup configure build demo test bench install uninstall package package-test clean asan tsan fuzz soak \
        format format-check clang-format-version

all: build

setup:
	@bash scripts/setup.sh >/dev/null

$(BUILD_DIR)/CMakeCache.txt:
	@$(MAKE) --no-print-directory setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

configure: setup $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lunavere-render
	@mkdir -p $(DEMO_DIR)
	@$(RENDER) --generate-demo $(DEMO_DIR)/demo-input.wav
	@$(RENDER) --set scene_select="okinawa sunset" $(DEMO_DIR)/demo-input.wav $(DEMO_DIR)/demo-okinawa-sunset.wav
	@$(RENDER) --set scene_select="garden of eden" $(DEMO_DIR)/demo-input.wav $(DEMO_DIR)/demo-garden-of-eden.wav

test: build
	cd $(BUILD_DIR) && $(XVFB) \
		ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 600

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lunavere-bench
	$(BUILD_DIR)/bin/lunavere-bench --benchmark_counters_tabular=true

# `make install` installs for the user (~/.vst3, ~/.lv2, ~/.local/bin, ~/.local/share/lunavere,
# a desktop entry and icon); `make install PREFIX=/usr` (or /usr/local) for the whole system,
# DESTDIR honoured. `make uninstall` (with the same PREFIX) removes exactly what was installed.
# See scripts/install.sh and cmake/Install.cmake.
PREFIX ?=
install: build
	BUILD_DIR=$(BUILD_DIR) PREFIX=$(PREFIX) scripts/install.sh install

uninstall:
	BUILD_DIR=$(BUILD_DIR) PREFIX=$(PREFIX) scripts/install.sh uninstall

# The Debian package (cmake/Package.cmake), written to $(BUILD_DIR)/package/lunavere_<version>_<arch>.deb.
package: build
	rm -f $(BUILD_DIR)/package/*.deb
	cd $(BUILD_DIR) && cpack -G DEB --config CPackConfig.cmake
	@ls -l $(BUILD_DIR)/package/*.deb

# Checks the package: lintian, its dependencies against this system, then installs it with dpkg
# into a scratch root, runs the host check on the installed plug-ins, checks that every format
# finds the installed scene pictures, removes it and checks that nothing is left. Also a user
# install and uninstall into a scratch home. Leaves the machine's own folders alone.
package-test: package
	BUILD_DIR=$(BUILD_DIR) scripts/package-test.sh

# AddressSanitizer + UndefinedBehaviorSanitizer over the whole test suite.
$(ASAN_DIR)/CMakeCache.txt:
	@$(MAKE) --no-print-directory setup
	$(BUILD_LOCK) cmake -S . -B $(ASAN_DIR) $(call SAN_CMAKE,address,$(CLANG))

asan: setup $(ASAN_DIR)/CMakeCache.txt
	$(BUILD_LOCK) cmake --build $(ASAN_DIR) -j $(JOBS) --target lunavere_tests
	@mkdir -p $(ASAN_DIR)/test-tmp
	cd $(ASAN_DIR) && $(call SAN_ENV,$(ASAN_DIR)) $(XVFB) \
		$(CURDIR)/tests/sanitizers/run-in-parts $(ASAN_JOBS) tests/lunavere_tests '$(ASAN_FILTER)'

# ThreadSanitizer over the threaded tests.
$(TSAN_DIR)/CMakeCache.txt:
	@$(MAKE) --no-print-directory setup
	$(BUILD_LOCK) cmake -S . -B $(TSAN_DIR) $(call SAN_CMAKE,thread,)

tsan: setup $(TSAN_DIR)/CMakeCache.txt
	$(BUILD_LOCK) cmake --build $(TSAN_DIR) -j $(JOBS) --target lunavere_tests
	@mkdir -p $(TSAN_DIR)/test-tmp
	cd $(TSAN_DIR) && $(call SAN_ENV,$(TSAN_DIR)) $(XVFB) tests/lunavere_tests --gtest_filter='$(TSAN_TESTS)'

# libFuzzer on the saved-state parser for FUZZ_SECONDS (default 60), in the AddressSanitizer tree.
# New inputs collect in $(ASAN_DIR)/fuzz-corpus, crashes in $(ASAN_DIR)/fuzz-artifacts.
fuzz: setup $(ASAN_DIR)/CMakeCache.txt
	$(BUILD_LOCK) cmake --build $(ASAN_DIR) -j $(JOBS) --target lunavere-fuzz-state
	@mkdir -p $(ASAN_DIR)/fuzz-corpus $(ASAN_DIR)/fuzz-artifacts
	$(call SAN_ENV,$(ASAN_DIR)) $(ASAN_DIR)/bin/lunavere-fuzz-state -max_total_time=$(FUZZ_SECONDS) \
		-dict=tests/fuzz/state.dict -max_len=8192 -print_final_stats=1 \
		-artifact_prefix=$(ASAN_DIR)/fuzz-artifacts/ $(ASAN_DIR)/fuzz-corpus tests/fuzz/corpus

# SOAK_MINUTES (default 60) of audio rendered offline with every parameter automated.
soak: configure
	$(BUILD_LOCK) cmake --build $(BUILD_DIR) -j $(JOBS) --target lunavere-soak
	$(BUILD_DIR)/bin/lunavere-soak --minutes $(SOAK_MINUTES)

# `make format` rewrites the files in place; `make format-check` changes nothing and fails, naming
# each file and line, when a file differs from its formatted text.
format: clang-format-version
	@$(CLANG_FORMAT) -i $(FORMAT_FILES)

format-check: clang-format-version
	@$(CLANG_FORMAT) --dry-run --Werror $(FORMAT_FILES)

clang-format-version:
	@$(CLANG_FORMAT) --version | grep -q 'clang-format version 14\.' \
		|| { echo "needs clang-format 14; $(CLANG_FORMAT) is: $$($(CLANG_FORMAT) --version)" >&2; exit 1; }

clean:
	rm -rf $(BUILD_DIR)
