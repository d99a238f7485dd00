# The two commands of the README, on a fresh Debian 12 machine:
#   make run    installs what is missing, builds and starts Vorn
#   make test   installs what is missing, builds and runs every test (also under the sanitizers)
# and for a Debian machine that should have Vorn installed:
#   make package         builds build-package/vorn_1.0.0_amd64.deb
#   make package-check   builds it, checks its contents with lintian, installs it, runs the
#                        installed programs and removes it again (needs root or sudo)

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
PACKAGE_DIR ?= build-package
JOBS ?= 2
# ON turns every compiler warning into an error (CI: `make test WERROR=ON`).
WERROR ?= OFF

.PHONY: all deps build run test test-sanitize bench fuzz format check-format clean package-deps package package-check

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_UI=ON -DVORN_SANITIZE=OFF \
		-DVORN_WERROR=$(WERROR)
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	$(BUILD_DIR)/ui/vorn

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$(JOBS)
	bash fuzz/run.sh $(FUZZ_SMOKE_RUNS)
	$(MAKE) --no-print-directory test-sanitize

# The headless core, the analysis and the command-line tool under AddressSanitizer and UBSan;
# not the analysis' accuracy tests (label accuracy only), which check numbers, not memory, and
# take minutes under the sanitizers.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON \
		-DVORN_BUILD_UI=OFF -DVORN_BUILD_BENCH=OFF -DVORN_WERROR=$(WERROR)
	cmake --build $(SANITIZE_DIR) -j$(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$(JOBS) -L 'core|cli|analysis'

bench: build
	$(BUILD_DIR)/bench/vorn_core_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	bash bench/cli_bench.sh $(BUILD_DIR)/cli/vorn-cli
	$(BUILD_DIR)/bench/vorn_analysis_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	bash bench/fit_million.sh $(BUILD_DIR)/cli/vorn-cli $(BUILD_DIR)/bench/vorn_cli_stream_timing
	bash bench/series_batch.sh $(BUILD_DIR)/cli/vorn-cli tests/analysis/data
	bash bench/read_curves.sh $(BUILD_DIR)/bench/vorn_read_timing

# libFuzzer over the number conversions; FUZZ_RUNS inputs. `make test` runs a short round.
FUZZ_RUNS ?= 10000000
FUZZ_SMOKE_RUNS ?= 200000
fuzz: deps
	bash fuzz/run.sh $(FUZZ_RUNS)

package-deps:
	@bash scripts/install-deps.sh package

# Neither GoogleTest nor Google Benchmark: the tests and benches are off, and find_package is
# told to fail should anything still ask for them. The Python module is asked for, so that a
# machine without pybind11 fails to build the package rather than leaving the module out. The
# compiler and linker get Debian's hardening flags from dpkg-buildflags, as every Debian package
# does (the programs' and the module's links alike), less its -g and -O2: the binaries are
# stripped, and the optimisation stays the Release build's that the tests run.
DEB_FLAGS = DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP="-g -O2" dpkg-buildflags --get
package: package-deps
	cmake --no-warn-unused-cli -S . -B $(PACKAGE_DIR) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
		-DVORN_BUILD_UI=ON -DVORN_BUILD_PYTHON=ON -DVORN_SANITIZE=OFF -DBUILD_TESTING=OFF \
		-DVORN_BUILD_BENCH=OFF \
		-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
		-DCMAKE_CXX_FLAGS="$$($(DEB_FLAGS) CPPFLAGS) $$($(DEB_FLAGS) CXXFLAGS)" \
		-DCMAKE_EXE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)" \
		-DCMAKE_MODULE_LINKER_FLAGS="$$($(DEB_FLAGS) LDFLAGS)"
	cmake --build $(PACKAGE_DIR) -j$(JOBS)
	cd $(PACKAGE_DIR) && cpack -G DEB

package-check: package
	bash scripts/package-check.sh $(PACKAGE_DIR)/vorn_*.deb

format: deps
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# Fails, naming each place, where a file differs from what `make format` would make of it.
check-format: deps
	clang-format --dry-run --Werror $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(PACKAGE_DIR) build-fuzz
