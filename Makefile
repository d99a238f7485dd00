# The two commands of the README, on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts Vorn
#   make test   installs what is missing, builds and runs every test (also under the sanitizers)

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= 2

.PHONY: all deps build run test test-sanitize bench fuzz format clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_UI=ON -DVORN_SANITIZE=OFF
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	$(BUILD_DIR)/ui/vorn

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)
	bash fuzz/run.sh $(FUZZ_SMOKE_RUNS)
	$(MAKE) --no-print-directory test-sanitize

# The headless core, the analysis and the command-line tool under AddressSanitizer and UBSan.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON \
		-DVORN_BUILD_UI=OFF -DVORN_BUILD_BENCH=OFF
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$(JOBS) -L 'core|cli|analysis'

bench: build
	$(BUILD_DIR)/bench/vorn_core_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	bash bench/cli_bench.sh $(BUILD_DIR)/cli/vorn-cli
	$(BUILD_DIR)/bench/vorn_analysis_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

# libFuzzer over the number conversions; FUZZ_RUNS inputs. `make test` runs a short round.
FUZZ_RUNS ?= 10000000
FUZZ_SMOKE_RUNS ?= 200000
fuzz: deps
	bash fuzz/run.sh $(FUZZ_RUNS)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) build-fuzz
