#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# ./run.sh build            builds the libraries, the tool and the bindings, no tests, installing
#                           only the packages the build needs
# ./run.sh test             builds everything and runs the test suites, then the sanitizer builds
#                           and the aarch64 cross build under qemu, and ends with one summary of
#                           the runs (passed, failed, skipped and why)
# ./run.sh bench            builds everything and runs the benchmark programs
# ./run.sh fuzz [seconds]   runs the differential fuzzer of the sanitizer build (default 600 s)
# ./run.sh huge [instance]  hashes a message of more than 2^32 bytes (default fsponge1024; all)
# ./run.sh package          builds the Debian packages into build-deb/ (prefix /usr), the npm
#                           tarball beside them and the Python wheel into build-deb/wheel/, all
#                           reproducibly, with SHA256SUMS and FSPONGE768SUMS of them beside them
# JOBS sets the parallel build and test jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")"

build=${BUILD_DIR:-build}
jobs=${JOBS:-$(nproc)}
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs CTEST_PARALLEL_LEVEL=$jobs

configure_and_build() {
  scripts/setup.sh
  # The suites and benchmarks on again, should an earlier ./run.sh build have left them out.
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRYPTHASH_TESTS=ON -UCRYPTHASH_BENCHMARKS
  cmake --build "$build" -j "$jobs"
}

case "${1:-}" in
  test)
    configure_and_build
    # Every run goes on whatever the one before gave; each writes test-results.xml into its
    # build directory, and one summary of them all ends the output. The exit status is 1 if any
    # run failed.
    runs=() failed=0
    record() {  # record NAME BUILD-DIR COMMAND...: runs the command, notes its status and results
      local name=$1 dir=$2 status=0
      shift 2
      rm -f "$dir/test-results.xml"
      "$@" || status=$?
      runs+=(--run "$name" "$status" "$dir/test-results.xml")
      [ $status -eq 0 ] || failed=1
    }
    record release "$build" ctest --test-dir "$build" --output-on-failure -j "$jobs" \
      --output-junit test-results.xml
    # The same suites built by clang (memcheck, the outputs past 2^31 bits and the pip install
    # run once, in the release build above); AddressSanitizer + UndefinedBehaviorSanitizer over the
    # suite and a bounded fuzzer run; then ThreadSanitizer over the concurrency tests (the two
    # sanitizers cannot share a build).
    for preset in clang sanitize tsan; do
      record "$preset" "build-$preset" cmake --workflow --preset "$preset"
    done
    # The aarch64 cross build, its suites under qemu-aarch64, where the cross compiler, the
    # emulator and the GoogleTest sources are installed (scripts/setup.sh installs them).
    if [ "$(uname -m)" = x86_64 ] && command -v aarch64-linux-gnu-g++ >/dev/null &&
       command -v qemu-aarch64 >/dev/null &&
       [ -f /usr/src/googletest/CMakeLists.txt ]; then
      record aarch64 build-aarch64 cmake --workflow --preset aarch64
    else
      runs+=(--not-run aarch64 "no cross compiler, qemu-aarch64 or GoogleTest sources")
    fi
    /usr/bin/python3 scripts/test_summary.py --list "$build/skipped-tests.txt" "${runs[@]}"
    exit $failed
    ;;
  build)
    # The libraries, the tool and the bindings whose tools are present, without the suites and
    # benchmarks; only the packages the build needs are installed.
    scripts/setup.sh --build-only
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCRYPTHASH_TESTS=OFF \
          -DCRYPTHASH_BENCHMARKS=OFF
    cmake --build "$build" -j "$jobs"
    echo "Built in $build/; install with: cmake --install $build --prefix PREFIX"
    ;;
  fuzz)
    scripts/setup.sh
    cmake --preset sanitize
    cmake --build --preset sanitize -j "$jobs"
    fuzz=build-sanitize/tests/fuzz
    "$fuzz/crypthash_fuzz" -max_total_time="${2:-600}" -max_len=2048 -print_final_stats=1 \
      -artifact_prefix="$fuzz/artifacts/" "$fuzz/corpus" "$fuzz/seeds"
    ;;
  huge)
    configure_and_build
    instance=${2:-fsponge1024}
    [ "$instance" = all ] && instance='*'
    "$build/tests/crypthash_huge" --gtest_filter="*/$instance"
    ;;
  bench)
    configure_and_build
    echo "Libraries built in $build/lib:"
    ls -1 "$build"/lib/*.so
    scripts/run_speedtests.sh "$build"
    "$build/bin/libcrypthash_bench"
    "$build/bin/libcrypthash_bench" --many
    BUILD_DIR="$build" scripts/bench-matrix.sh short
    if [ -x "$build/bin/crypthash_node_oneshot" ]; then
      node node/bench/bench.js "$build/node/package" "$build/bin/crypthash_node_oneshot"
    fi
    ;;
  package)
    scripts/setup.sh
    # The same sources give the same bytes (packaging/README.md): dated by the last commit, built
    # with the folders' paths mapped out of the binaries.
    if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
      SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || stat -c %Y CHANGELOG.md)
    fi
    export SOURCE_DATE_EPOCH
    cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
          -DCRYPTHASH_TESTS=OFF -DCRYPTHASH_BENCHMARKS=OFF -DCRYPTHASH_REPRODUCIBLE=ON
    cmake --build build-deb -j "$jobs"
    rm -rf build-deb/*.deb build-deb/wheel build-deb/crypthash-*.tgz
    (cd build-deb && cpack -G DEB)
    packaging/build_wheel.sh . build-deb/wheel
    if [ -f build-deb/node/package/package.json ]; then
      npm pack --silent --pack-destination build-deb build-deb/node/package > /dev/null
    fi
    # Checksums of the release files, named as they lie in build-deb/.
    cd build-deb
    shopt -s nullglob
    ../packaging/checksums.sh . bin/crypthash *.deb wheel/*.whl crypthash-*.tgz
    ls -1 -- *.deb wheel/*.whl crypthash-*.tgz SHA256SUMS FSPONGE768SUMS | sed 's|^|build-deb/|'
    ;;
  *)
    echo "usage: $0 build|test|bench|fuzz [seconds]|huge [instance|all]|package" >&2
    exit 2
    ;;
esac
