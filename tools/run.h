// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What a run of the tool works with: the machine and the libraries it may use, and the inputs
// handed out to the hashing and finished in their order.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../definition/instances.h"
#include "digest_lines.h"
#include "hashing.h"
#include "libcrypthash.h"
#include "library_table.h"
#include "loaded_library.h"
#include "options.h"
#include "ordered_jobs.h"

namespace crypthash::tool {

// Inputs that crypthash_hash_many may take at once.
inline constexpr size_t kBatch = 16;

// What this run may use: the highest level (the processor's, or lower with --max-level) and the
// directory of the libraries.
struct Machine {
  std::optional<Level> processor;
  std::optional<Level> highest;
  std::string reason;  // completes "needs X, which ..."
  std::string directory;
  std::vector<std::string> candidates;
};

Machine probe_machine(const Options &opts);

// The directories looked at for the libraries, for the messages.
std::string looked_in(const Machine &m);

// The library of each instance that -i hashes with, opened on first use (on the main thread).
class Libraries {
 public:
  Libraries(const Options &opts, const Machine &machine) : opts_(opts), machine_(machine) {}

  // Null, with the reason in `error`, when no library can serve the instance.
  CryptHashFn get(const Instance &instance, std::string &error) {
    auto it = served_.find(&instance);
    if (it == served_.end()) it = served_.emplace(&instance, open(instance)).first;
    error = it->second.error;
    return it->second.library.hash();
  }

 private:
  struct Served {
    LoadedLibrary library;
    std::string error;
  };

  Served open(const Instance &instance) {
    Served s;
    if (machine_.directory.empty()) {
      s.error = "no crypthash libraries found (looked in " + looked_in(machine_) + ")";
      return s;
    }
    const Choice choice = choose_library(
        built_libraries(), instance, opts_.form, machine_.highest, machine_.reason,
        [&](const LibraryInfo &library) { return is_present(machine_.directory, library); },
        machine_.directory);
    if (choice.library == nullptr) {
      s.error = choice.error;
      return s;
    }
    s.library.open(machine_.directory + "/" + choice.library->file_name(), s.error);
    return s;
  }

  const Options &opts_;
  const Machine &machine_;
  std::map<const Instance *, Served> served_;
};

// The output of a hashed input, piece by piece: held bytes, or squeezed from the hasher in
// chunks (an extendable output of any length in constant memory). `sink` returns false to stop.
template <typename Sink>
bool each_output_piece(Outcome &o, uint64_t bytes, Sink sink) {
  if (!o.squeeze) return sink(o.output.data(), o.output.size());
  constexpr size_t kPiece = 64 * 1024;
  std::unique_ptr<unsigned char[]> piece(new unsigned char[kPiece]);
  for (uint64_t left = bytes; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kPiece));
    const int rc = o.tree ? crypthash_tree_squeeze(&o.tree_squeezer, piece.get(), n)
                          : crypthash_squeeze(&o.squeezer, piece.get(), n);
    if (rc != CRYPTHASH_OK) return false;
    if (!sink(piece.get(), n)) return false;
    left -= n;
  }
  return true;
}

// One input of a run, and (for --check) the line that named it.
struct Item {
  std::unique_ptr<Job> job;  // null: nothing to hash
  uint64_t line_number = 0;
  bool formatted = false;  // --check: the line parsed into `line`
  ChecksumLine line;
  std::string problem;  // a line that cannot be checked: why
  int error = 0;        // or an errno value: ENOMEM, for a line there was no memory for
};

// Hands out the inputs of a run to the hashing, and the turns of standard input.
class Run {
 public:
  Run(const Options &opts, std::function<void(Item &)> finish)
      : jobs_(opts.jobs, kBatch,
              [this](Item *const *items, size_t count) {
                // No more than kBatch items come at once; the work allocates nothing here.
                Job *batch[kBatch];
                for (size_t i = 0; i < count; ++i) batch[i] = items[i]->job.get();
                hashing_.run(batch, count);
              },
              std::move(finish)) {}

  // May throw std::bad_alloc, and then queues nothing (the turn of standard input included).
  void hash(Item item, Task task);
  void note(Item item) { jobs_.add(std::move(item), false, false); }
  void drain() { jobs_.drain(); }

 private:
  Hashing hashing_;
  uint64_t stdin_turns_ = 0;
  OrderedJobs<Item> jobs_;
};

Task make_task(std::string file, const Instance &instance, uint64_t bits, CryptHashFn library);

}  // namespace crypthash::tool
