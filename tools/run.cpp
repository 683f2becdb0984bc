// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// What a run of the tool works with.
#include "run.h"

#include <sys/stat.h>

namespace crypthash::tool {
namespace {

// Regular files at most this long may join a batch; the hashing decides after reading.
constexpr uint64_t kSmallFile = 16 * 1024;

// Whether a regular file is small enough to join a batch for crypthash_hash_many.
bool small_file(const std::string &name) {
  struct stat st;
  return name != "-" && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<uint64_t>(st.st_size) <= kSmallFile;
}

}  // namespace

Machine probe_machine(const Options &opts) {
  Machine m;
  m.processor = cpu::machine_level();
  m.highest = m.processor;
  m.reason = "this processor lacks";
  if (opts.max_level && m.highest && *opts.max_level < *m.highest) {
    m.highest = opts.max_level;
    m.reason = std::string("--max-level ") + level_name(*opts.max_level) + " rules out";
  }
  m.directory = library_directory(&m.candidates);
  return m;
}

std::string looked_in(const Machine &m) { return join(m.candidates, ", "); }

void Run::hash(Item item, Task task) {
  const bool from_stdin = task.file == "-";
  if (from_stdin) task.stdin_turn = stdin_turns_;
  const bool groupable = task.library == nullptr && task.mac == nullptr && small_file(task.file);
  item.job = std::make_unique<Job>();
  item.job->task = std::move(task);
  jobs_.add(std::move(item), true, groupable);
  if (from_stdin) ++stdin_turns_;
}

Task make_task(std::string file, const Instance &instance, uint64_t bits, CryptHashFn library) {
  Task task;
  task.file = std::move(file);
  task.instance = &instance;
  task.bits = instance.fixed_output() ? 8 * static_cast<uint64_t>(instance.digest) : bits;
  task.library = library;
  return task;
}

}  // namespace crypthash::tool
