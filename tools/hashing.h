// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Hashing one input or a batch of them: through libcrypthash by default, streamed in fixed
// chunks (memory stays constant whatever the input), with crypthash_hash_many over the inputs
// of a batch that are small enough to be whole after their first read; or through one of the
// one-shot libraries (-i FORM), which needs the whole message in memory. A MAC (--hmac) is always
// streamed, from a copy of the hash begun on the key.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../definition/instances.h"
#include "input.h"
#include "libcrypthash.h"
#include "loaded_library.h"

namespace crypthash::tool {

// Bytes of output computed while hashing; a longer extendable output is squeezed as it is
// written, from the hasher the outcome keeps.
inline constexpr uint64_t kHeldOutputBytes = 64 * 1024;

struct Task {
  std::string file;  // "-": standard input
  const Instance *instance = nullptr;
  uint64_t bits = 0;                  // the output length; a fixed-output instance's own
  CryptHashFn library = nullptr;      // -i FORM: its CryptHash; null: libcrypthash
  const crypthash_hmac_hasher *mac = nullptr;  // --hmac: the keyed hash to copy; null: a digest
  std::vector<unsigned char> expected_mac;     // -c --hmac: compared by crypthash_hmac_verify
  uint64_t stdin_turn = UINT64_MAX;   // inputs named "-" are read in the order given
  unsigned threads = 1;               // a tree instance: threads that may hash this input
};

struct Outcome {
  int error = 0;                      // errno of opening or reading; 0 if read
  bool opened = false;                // false: `error` came from opening
  std::string failure;                // read, but not hashed: why
  std::vector<unsigned char> output;  // the output, or empty when `squeezer` holds it
  bool squeeze = false;               // the output is to be squeezed from `squeezer`
  bool tree = false;                  // ... or, of a tree instance, from `tree_squeezer`
  crypthash_hasher squeezer;
  crypthash_tree_hasher tree_squeezer;
  bool mac_matches = false;           // -c --hmac: the MAC equals task.expected_mac

  bool ok() const { return error == 0 && failure.empty(); }
};

struct Job {
  Task task;
  Outcome outcome;
};

class Hashing {
 public:
  // Hashes the jobs of one batch, in order. Throws nothing: a job that runs out of memory gets
  // ENOMEM as its error, and the others go on.
  void run(Job *const *jobs, size_t count);

 private:
  using Small = std::map<std::pair<const Instance *, uint64_t>,
                         std::vector<std::pair<Job *, std::vector<unsigned char>>>>;
  // One job; an input small enough joins `small` instead (hashed at the end of the batch).
  // Standard input is handed on (`stdin_released`) as soon as it is read. Throws
  // std::bad_alloc, which fails that job only.
  void hash_one(Job &job, ReadBuffer &chunk, Small &small,
                bool &stdin_released);
  void release_stdin(const Job &job, bool &released);
  void one_shot(Job &job);
  void wait_for_stdin(uint64_t turn);
  void done_with_stdin(uint64_t turn);

  std::mutex stdin_mutex_;
  std::condition_variable stdin_turn_changed_;
  uint64_t stdin_turn_ = 0;
};

// The libcrypthash value of an instance of the table.
crypthash_instance library_instance(const Instance &instance);
// Whether libcrypthash hashes the instance as a tree (the tree calls; chunks on threads).
bool is_tree(const Instance &instance);

}  // namespace crypthash::tool
