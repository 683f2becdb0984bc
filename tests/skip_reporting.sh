#!/bin/sh

# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# A test that did not run is reported as skipped, never as passed, and a failure is never taken
# for a skip: a small project registers node --test, pytest and script cases with the patterns
# of cmake/CryptHashTestSkips.cmake, CTest runs them, and scripts/test_summary.py sums up its
# results file.
# usage: skip_reporting.sh CMAKE CTEST SOURCE_DIR WORK_DIR NODE PYTHON
set -eu
cmake=$1 ctest=$2 source=$3 work=$4 node=$5 python=$6
fail() { echo "FAIL: $*"; exit 1; }
if ! "$node" --version >/dev/null 2>&1 || ! "$python" -m pytest --version >/dev/null 2>&1; then
  echo "needs node and pytest ($node, $python -m pytest)"
  exit 77
fi

rm -rf "$work"
mkdir -p "$work/src"
cd "$work/src"
cat >all_skipped.test.js <<'EOF'
require('node:test')('a', { skip: 'no browser here' }, () => {});
EOF
cat >some_skipped.test.js <<'EOF'
const test = require('node:test');
test('a', { skip: 'no browser here' }, () => {});
test('b', () => {});
EOF
cat >failed_and_skipped.test.js <<'EOF'
const test = require('node:test');
test('a', { skip: 'no browser here' }, () => {});
test('b', () => { throw new Error('wrong'); });
EOF
cat >all_skipped.py <<'EOF'
import pytest
def test_a(): pytest.skip("no processor for it")
EOF
cat >some_skipped.py <<'EOF'
import pytest
def test_a(): pytest.skip("no processor for it")
def test_b(): pass
EOF
cat >failed_and_skipped.py <<'EOF'
import pytest
def test_a(): pytest.skip("no processor for it")
def test_b(): assert False
EOF
cat >CMakeLists.txt <<EOF
cmake_minimum_required(VERSION 3.25)
project(skip_reporting NONE)
enable_testing()
include($source/cmake/CryptHashTestSkips.cmake)
foreach(case all_skipped some_skipped failed_and_skipped)
  add_test(NAME node.\${case} COMMAND $node --test \${CMAKE_SOURCE_DIR}/\${case}.test.js)
  add_test(NAME pytest.\${case} COMMAND $python -m pytest -p no:cacheprovider \${CMAKE_SOURCE_DIR}/\${case}.py)
  crypthash_test_skips(node node.\${case})
  crypthash_test_skips(pytest pytest.\${case})
endforeach()
add_test(NAME pytest_quiet.all_skipped COMMAND $python -m pytest -q -p no:cacheprovider \${CMAKE_SOURCE_DIR}/all_skipped.py)
add_test(NAME script.exit_77 COMMAND sh -c "echo checking; echo 'no widget here'; exit 77")
add_test(NAME script.exit_1 COMMAND sh -c "echo 'no widget here'; exit 1")
crypthash_test_skips(pytest pytest_quiet.all_skipped)
crypthash_test_skips(script script.exit_77 script.exit_1)
add_test(NAME missing_program COMMAND $work/no-such-program)
EOF
"$cmake" -S . -B ../build >../configure.log 2>&1 || { cat ../configure.log; fail "configure"; }
cd ..
status=0
"$ctest" --test-dir build --output-junit results.xml >ctest.log 2>&1 || status=$?
[ $status -ne 0 ] || { cat ctest.log; fail "ctest passed with failing cases"; }

for verdict in node.all_skipped:Skipped node.some_skipped:Passed node.failed_and_skipped:Failed \
               pytest.all_skipped:Skipped pytest.some_skipped:Passed pytest.failed_and_skipped:Failed \
               pytest_quiet.all_skipped:Skipped script.exit_77:Skipped script.exit_1:Failed \
               "missing_program:Not Run"; do
  name=${verdict%%:*} want=${verdict#*:}
  grep -E "Test +#[0-9]+: $name \.+ *(\*\*\*)?$want" ctest.log >/dev/null ||
    { cat ctest.log; fail "$name is not reported as $want"; }
done

"$python" "$source/scripts/test_summary.py" --list skipped.txt --run cases $status build/results.xml \
  --not-run other "its tools are absent" >summary.txt 2>&1 || { cat summary.txt; fail "test_summary.py"; }
for line in '  cases  10 tests: 2 passed, 4 failed, 4 skipped' '  other  not run: its tools are absent' \
            '  cases: node.failed_and_skipped (failed)' '  cases: missing_program (' \
            '  no browser here' '    cases (1): node.all_skipped' \
            '  no processor for it' '    cases (2): pytest.all_skipped, pytest_quiet.all_skipped' \
            '  no widget here' '    cases (1): script.exit_77' 'FAILED: cases'; do
  grep -qF -- "$line" summary.txt ||
    { cat summary.txt; fail "the summary lacks: $line"; }
done
grep -q '^    cases.*\(some_skipped\|exit_1\)' summary.txt && { cat summary.txt; fail "a run that did not skip is listed as skipped"; }
[ "$(wc -l <skipped.txt)" -eq 4 ] || { cat skipped.txt; fail "skipped.txt does not list the 4 skipped tests"; }
echo "skips: reported as skipped by node, pytest and scripts; failures as failures; summed up"
