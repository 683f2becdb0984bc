#!/usr/bin/env bash
# ./run.sh test   builds everything and runs the test suites
# ./run.sh bench  builds everything and runs the benchmark programs
set -euo pipefail
cd "$(dirname "$0")"

build=${BUILD_DIR:-build}
jobs=$(nproc)

configure_and_build() {
  scripts/setup.sh
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build "$build" -j "$jobs"
}

case "${1:-}" in
  test)
    configure_and_build
    ctest --test-dir "$build" --output-on-failure -j "$jobs"
    ;;
  bench)
    configure_and_build
    echo "Libraries built in $build/lib:"
    ls -1 "$build"/lib/*.so
    scripts/run_speedtests.sh "$build"
    BUILD_DIR="$build" scripts/bench-matrix.sh short
    ;;
  *)
    echo "usage: $0 test|bench" >&2
    exit 2
    ;;
esac
