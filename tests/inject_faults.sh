#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The crypthash developers
# SPDX-License-Identifier: MIT OR Apache-2.0

# Fault injection, run by hand (not by CI): applies each fault of the table below, one at a time,
# to a scratch copy of the tree, rebuilds it incrementally, runs the fault's tests and records
# which of them failed, then takes the fault out again. The checkout itself is never written.
#
#   tests/inject_faults.sh [--list] [--no-baseline] [FAULT-ID...]
#
# SCRATCH  the copy (default ${TMPDIR:-/tmp}/crypthash-inject); kept between runs, so that a
#          second run rebuilds only what changed in the checkout since
# JOBS     parallel build and test jobs (default: the number of processors)
# The results go to $SCRATCH/results.md (one row per fault: the tests that caught it) and
# $SCRATCH/logs/<fault>.log. Exit status 0 when every fault that could run was caught.
set -euo pipefail

# ---- The faults ---------------------------------------------------------------------------------
# fault ID FILE FROM TO TESTS [NEEDS] -- WHAT
#   FROM is a literal text that must occur on exactly one line of FILE; that line's first FROM
#   becomes TO. TESTS is a ctest regex (ALL: every test but the slow ones below). NEEDS names a
#   /proc/cpuinfo flag without which the faulty code cannot run here.
ids=() files=() froms=() tos=() tests=() needs=() whats=()
fault() {
  ids+=("$1") files+=("$2") froms+=("$3") tos+=("$4") tests+=("$5")
  if [ "$6" = -- ]; then needs+=(""); whats+=("$7"); else needs+=("$6"); whats+=("$8"); fi
}

fault ref-sbox kernels/reference/rounds.h \
  'const uint64_t y1 = x0 ^ (x1 | x2);' 'const uint64_t y1 = x0 ^ (x1 & x2);' ALL \
  -- "the reference libraries' S-box: an AND for an OR"
fault avx2-round-constant kernels/simd256/kernel256.h \
  'Vec4{{0, 0, kRoundConstants[j], 0}}' 'Vec4{{0, 0, kRoundConstants[j] ^ (j == 2 ? 1u : 0u), 0}}' ALL \
  -- "one round constant wrong in the AVX2 kernel only"
fault avx512-round-constant kernels/simd512/kernel512.h \
  'rotl128(Lane128{kRoundConstants[j], 0}' 'rotl128(Lane128{kRoundConstants[j] ^ (j == 2 ? 1u : 0u), 0}' ALL \
  -- "one round constant wrong in the AVX-512 kernel only"
fault unrolled-rotation kernels/words64/unrolled_rounds.h \
  'rotated.w[4 * row + 2], amount[2]);' 'rotated.w[4 * row + 2], row == 3 ? amount[2] + 1 : amount[2]);' ALL \
  -- "one rotation amount off by one in the unrolled 64-bit kernel only"
fault xof-pad-bit sponge/driver.h \
  'const PaddedCopy copy = padded_copy(data, databitlen, rate);' \
  'const PaddedCopy copy = padded_copy(data, databitlen, rate); if (copy.blocks != nullptr && databitlen % 8 != 0) copy.blocks[databitlen / 8] ^= static_cast<unsigned char>((0x80u >> (databitlen % 8)) ^ (0x40u >> (databitlen % 8)));' \
  ALL -- "extendable output: the pad bit one place late after a partial final byte"
fault feed-forward-mark sponge/driver.h \
  'if constexpr (K::kInstance.mode == Mode::feed_forward) K::mark_last_block(x);' \
  'if constexpr (false) K::mark_last_block(x);' ALL \
  -- "the feed-forward sponge's last-block mark left out"
fault final-block-length sponge/driver.h \
  'if (whole > 0) copy_tail<top_bit(kRate - 1)>(last, tail, whole);' \
  'if (whole > 1) copy_tail<top_bit(kRate - 1)>(last, tail, whole - 1);' ALL \
  -- "streaming driver: the final block one message byte short"
fault hmac-short-key-padding libcrypthash/hmac.cpp \
  'if (keybytes > 0) memcpy(w.block, key, keybytes);' \
  'if (keybytes > 0) memcpy(w.block, key, keybytes); length = keybytes;' ALL \
  -- "HMAC: a short key not zero-padded to the block"
fault hmac-long-key-cut libcrypthash/hmac.cpp \
  'if (digest > rate) length = digest;' 'if (digest > rate) length = rate;' ALL \
  -- "HMAC: a long key's digest cut to the block where it is longer"
fault hmac-verify-first-byte libcrypthash/hmac.cpp \
  'for (size_t i = 0; i < n; ++i) diff |=' 'for (size_t i = 0; i < n && i < 1; ++i) diff |=' ALL \
  -- "HMAC verify compares the first byte only"
fault hash-many-clear libcrypthash/hasher.cpp \
  '        clear_past(out[k], outbits);' '        (void)outbits;' ALL \
  -- "hash_many, one message at a time: the bits past the output length left set"
fault hash-many-overlap libcrypthash/hasher.cpp \
  'if (s != t && (overlap(out[s], bytes, data[t], bytes_of_bits(bits[t])) ||' 'if (s != t && (false ||' \
  ALL avx512f -- "hash_many groups an output that lies on another message of the group"
fault saved-state-buffered libcrypthash/saved_state.cpp \
  'if (r.buffered_ != r.absorbed_bits_ / 8 % rate) return CRYPTHASH_ERROR_STATE;' \
  'if (false) return CRYPTHASH_ERROR_STATE;' ALL \
  -- "import does not check the buffered count against the bits absorbed"
fault tree-cv-count libcrypthash/tree.cpp \
  'tree::length_encode(chunks, code)' 'tree::length_encode(chunks + 1, code)' ALL \
  -- "tree: the final node counts every chunk instead of those after the first"
fault tree-custom-length libcrypthash/tree.cpp \
  'tree::length_encode(t->custom_bytes_, code)' 'tree::length_encode(8 * t->custom_bytes_, code)' ALL \
  -- "tree: the customization length encoded in bits"
fault check-last-byte tools/check.cpp \
  'same = std::equal(p, p + n, want.begin()' 'same = std::equal(p, p + n - (at + n == want.size() ? 1 : 0), want.begin()' \
  '^tool\.' -- "the tool's --check ignores the last byte of a digest"
fault jobs-order tools/ordered_jobs.h \
  'item_done_.wait(lock, [this] { return entries_.front().done; });' \
  'item_done_.wait(lock, [this] { return entries_.front().done; }); if (entries_.size() > 1 && entries_[1].done) std::swap(entries_[0].item, entries_[1].item);' \
  '^tool\.' -- "the tool's -j finishes two done files in swapped order"
fault python-memoryview python/crypthash.c \
  'if (get_message(data, &view) < 0) return -1;' \
  'if (get_message(data, &view) < 0) return -1; if (PyMemoryView_Check(data) && view.len > 0) view.len--;' \
  '^python\.' -- "Python update drops the last byte of a memoryview"
fault provider-xoflen-zero openssl/provider.cpp \
  'return digest_set_ctx_params(ctx, params) && c->xoflen != 0;' 'return digest_set_ctx_params(ctx, params);' \
  '^provider\.' -- "the provider accepts xoflen = 0"
fault node-short-read node/src/addon.c \
  'if (got == 0) {' 'if (got < kChunk) {' '^node\.' \
  -- "the addon's hashFile takes a short read for the end of the file"
fault wasm-copy-shares node/lib/wasm.js \
  'return adopt(bytes, hmac, state.index);' 'return adopt(state.bytes, hmac, state.index);' '^node\.' \
  -- "the WebAssembly backend's copy() shares the state of the original"

# Tests too slow for every fault, and none of them the only one to see a fault of the table.
slow='^(Memcheck\.|package\.|python\.pip_install|node\.package|node\.bench_runs|build\.|matrix\.|Programs/|Libraries/LongOutput\.)'

# ---- Options ------------------------------------------------------------------------------------
baseline=1 selected=()
for arg in "$@"; do
  case "$arg" in
    --list)
      for i in "${!ids[@]}"; do printf '%-24s %-30s %s\n' "${ids[$i]}" "${files[$i]}" "${whats[$i]}"; done
      exit 0 ;;
    --no-baseline) baseline=0 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    -*) echo "unknown option $arg" >&2; exit 2 ;;
    *) selected+=("$arg") ;;
  esac
done
for s in "${selected[@]}"; do
  printf '%s\n' "${ids[@]}" | grep -qx -- "$s" || { echo "no fault $s (see --list)" >&2; exit 2; }
done

src=$(cd "$(dirname "$0")/.." && pwd)
scratch=${SCRATCH:-${TMPDIR:-/tmp}/crypthash-inject}
jobs=${JOBS:-$(nproc)}
case "$scratch" in "$src"|"$src"/*) echo "SCRATCH must lie outside the checkout" >&2; exit 2 ;; esac
tree=$scratch/tree build=$scratch/tree/build logs=$scratch/logs
mkdir -p "$tree" "$logs" "$scratch/orig"

# ---- The scratch copy ---------------------------------------------------------------------------
# The checkout's files (tracked, and untracked ones git does not ignore), copied where they
# differ, so that an unchanged file keeps its time and the build stays incremental.
echo "copying $src to $tree"
(cd "$src" && git ls-files -z -c -o --exclude-standard) | while IFS= read -r -d '' f; do
  [ -f "$src/$f" ] || continue
  if ! cmp -s "$src/$f" "$tree/$f"; then
    mkdir -p "$tree/$(dirname "$f")"
    cp "$src/$f" "$tree/$f"
  fi
done

current=""  # the file holding a fault, put back whatever stops the script
restore() {
  if [ -n "$current" ]; then
    cp "$scratch/orig/current" "$tree/$current"
    touch "$tree/$current"
    current=""
  fi
}
trap restore EXIT
trap 'exit 130' INT TERM

[ -f "$build/CMakeCache.txt" ] ||
  cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$logs/configure.log"
echo "building the tree without a fault"
cmake --build "$build" -j "$jobs" >"$logs/build.log" 2>&1 || {
  echo "the tree without a fault does not build: $logs/build.log" >&2; exit 1; }

# run_tests REGEX LOG: runs the tests, prints the names of those that failed.
run_tests() {
  local regex=$1 log=$2
  [ "$regex" = ALL ] && regex=.
  ctest --test-dir "$build" -j "$jobs" --timeout 600 -R "$regex" -E "$slow" --output-on-failure \
    >"$log" 2>&1 || true
  sed -n '/The following tests FAILED:/,$p' "$log" | sed -nE 's/^[[:space:]]*[0-9]+ - ([^ ]+) .*/\1/p'
}

# The failing tests, gathered by name without the library or kernel they ran on; the tool's
# suite against the installed tool as one name (a failed install fails it whole).
summarize() {
  sed -E 's#^(Libraries|Kernels|Programs)/##; s#^([^/]+)/.*#\1#; s#^tool\.installed\..*#tool.installed.*#' |
    sort | uniq -c |
    awk '{ printf "%s%s%s", (NR > 1 ? ", " : ""), $2, ($1 > 1 ? " (" $1 ")" : "") }'
}

has_flag() { grep -qw "$1" /proc/cpuinfo; }

before=""
if [ $baseline = 1 ]; then
  echo "running the tests without a fault"
  regexes=""
  for i in "${!ids[@]}"; do
    [ ${#selected[@]} -eq 0 ] || printf '%s\n' "${selected[@]}" | grep -qx -- "${ids[$i]}" || continue
    regexes="$regexes|${tests[$i]}"
  done
  case "$regexes" in *"|ALL"*) regexes="|." ;; esac
  before=$(run_tests "${regexes#|}" "$logs/baseline.log")
  if [ -n "$before" ]; then
    echo "failing without a fault (left out of the results below):"; printf '  %s\n' $before
  fi
fi

# ---- The faults, one at a time ------------------------------------------------------------------
results=$scratch/results.md
{
  echo "| Fault | File | What | Caught by |"
  echo "|---|---|---|---|"
} >"$results"
missed=0
for i in "${!ids[@]}"; do
  id=${ids[$i]} file=${files[$i]}
  [ ${#selected[@]} -eq 0 ] || printf '%s\n' "${selected[@]}" | grep -qx -- "$id" || continue
  row() { echo "| $id | $file | ${whats[$i]} | $1 |" >>"$results"; echo "  $id: $1"; }
  if [ -n "${needs[$i]}" ] && ! has_flag "${needs[$i]}"; then
    row "not run: the code needs ${needs[$i]}, which this processor lacks"
    continue
  fi
  lines=$(grep -cF -- "${froms[$i]}" "$tree/$file" || true)
  if [ "$lines" != 1 ]; then
    row "NOT APPLIED: the text to change is on $lines lines, not 1"
    missed=1
    continue
  fi
  echo "$id: $file"
  cp "$tree/$file" "$scratch/orig/current"
  current=$file
  from=$(printf '%s' "${froms[$i]}" | sed 's/[][\/.^$*]/\\&/g')
  to=$(printf '%s' "${tos[$i]}" | sed 's/[\/&]/\\&/g')
  sed -i "s/$from/$to/" "$tree/$file"
  if [ "$(diff "$scratch/orig/current" "$tree/$file" | grep -c '^<')" != 1 ]; then
    row "NOT APPLIED: the change did not alter exactly one line"
    missed=1
    restore
    continue
  fi
  if ! cmake --build "$build" -j "$jobs" >"$logs/$id.build.log" 2>&1; then
    row "NOT APPLIED: the tree with the fault does not build ($logs/$id.build.log)"
    missed=1
    restore
    continue
  fi
  failed=$(run_tests "${tests[$i]}" "$logs/$id.log")
  for t in $before; do failed=$(printf '%s\n' $failed | grep -vx -- "$t" || true); done
  if [ -z "$failed" ]; then
    row "**MISSED** by ${tests[$i]}"
    missed=1
  else
    printf '%s\n' $failed >"$logs/$id.failed"
    row "$(printf '%s\n' $failed | summarize)"
  fi
  restore
done
echo "results: $results"
exit $missed
