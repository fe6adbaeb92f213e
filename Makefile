# Entry points. `make demo` renders the built-in demo loop through the plug-in; `make test` runs
# every test. Both install what is missing first (scripts/setup.sh) and build incrementally.

BUILD_DIR ?= build
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
RENDER    := $(BUILD_DIR)/bin/lunavere-render
DEMO_DIR  := $(BUILD_DIR)/demo
ARTEFACTS := $(BUILD_DIR)/Lunavere_artefacts/Release

.PHONY: all setup configure build demo test bench install clean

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
	cd $(BUILD_DIR) && xvfb-run -a -s "-screen 0 1920x1080x24" \
		ctest --output-on-failure --no-tests=error -j $(JOBS) --timeout 600

bench: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target lunavere-bench
	$(BUILD_DIR)/bin/lunavere-bench --benchmark_counters_tabular=true

install: build
	mkdir -p $(HOME)/.vst3 $(HOME)/.lv2 $(HOME)/.local/bin
	rm -rf $(HOME)/.vst3/Lunavere.vst3 $(HOME)/.lv2/Lunavere.lv2
	cp -a $(ARTEFACTS)/VST3/Lunavere.vst3 $(HOME)/.vst3/
	cp -a $(ARTEFACTS)/LV2/Lunavere.lv2 $(HOME)/.lv2/
	cp -a $(ARTEFACTS)/Standalone/Lunavere $(HOME)/.local/bin/Lunavere
	@if [ -d $(ARTEFACTS)/Standalone/Resources ]; then \
		rm -rf $(HOME)/.local/bin/Resources; \
		cp -a $(ARTEFACTS)/Standalone/Resources $(HOME)/.local/bin/Resources; fi
	@echo "installed into ~/.vst3, ~/.lv2 and ~/.local/bin"

clean:
	rm -rf $(BUILD_DIR)
