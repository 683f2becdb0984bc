// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

#include "hashing.h"

#include <errno.h>

#include <map>
#include <memory>
#include <utility>

#include "input.h"
#include "mac_keys.h"
#include "tree_threads.h"

namespace crypthash::tool {

namespace {

// The read size of the streamed path, and the largest input that waits for crypthash_hash_many.
constexpr size_t kChunk = 64 * 1024;
constexpr size_t kSmall = 16 * 1024;
static_assert(kChunk % CRYPTHASH_TREE_CHUNK == 0, "a full first read is whole chunks of a tree");
// Regular files this long are read ahead on a thread of their own, in chunks of this size.
constexpr uint64_t kReadAheadFrom = 1 << 20;
constexpr size_t kAheadChunk = 256 * 1024, kAheadSlots = 4;

size_t output_bytes(const Task &task) {
  return task.instance->fixed_output() ? static_cast<size_t>(task.instance->digest)
                                       : static_cast<size_t>(task.bits / 8);
}

bool held(const Task &task) {
  return task.instance->fixed_output() || task.bits / 8 <= kHeldOutputBytes;
}

std::string library_failure(int code) {
  return std::string("libcrypthash refused it: ") + crypthash_strerror(code);
}

// The output of a message fully absorbed by `h`.
void finish(Job &job, crypthash_hasher &h) {
  Outcome &o = job.outcome;
  int rc;
  if (job.task.instance->fixed_output()) {
    o.output.resize(output_bytes(job.task));
    rc = crypthash_final(&h, o.output.data(), o.output.size());
  } else if (held(job.task)) {
    o.output.resize(output_bytes(job.task));
    rc = crypthash_squeeze(&h, o.output.data(), o.output.size());
  } else {
    o.squeeze = true;
    o.squeezer = h;
    rc = CRYPTHASH_OK;
  }
  if (rc != CRYPTHASH_OK) {
    o.output.clear();
    o.failure = library_failure(rc);
  }
}

// The output of an input fully absorbed by the tree hasher `t`.
void finish_tree(Job &job, crypthash_tree_hasher &t) {
  Outcome &o = job.outcome;
  int rc = CRYPTHASH_OK;
  if (held(job.task)) {
    o.output.resize(output_bytes(job.task));
    rc = crypthash_tree_final(&t, o.output.data(), o.output.size());
  } else {
    o.squeeze = o.tree = true;
    o.tree_squeezer = t;
  }
  if (rc != CRYPTHASH_OK) {
    o.output.clear();
    o.failure = library_failure(rc);
  }
}

// A job that ran out of memory: reported as such, whatever it had done before.
void no_memory(Job &job) {
  Outcome &o = job.outcome;
  o.output.clear();
  o.failure.clear();
  o.squeeze = o.tree = false;
  o.opened = true;
  o.error = ENOMEM;
}

}  // namespace

crypthash_instance library_instance(const Instance &instance) {
  return static_cast<crypthash_instance>(crypthash_instance_by_name(instance.name));
}

bool is_tree(const Instance &instance) {
  return crypthash_tree_chunk_size(library_instance(instance)) != 0;
}

void Hashing::wait_for_stdin(uint64_t turn) {
  std::unique_lock<std::mutex> lock(stdin_mutex_);
  stdin_turn_changed_.wait(lock, [&] { return stdin_turn_ == turn; });
}

void Hashing::done_with_stdin(uint64_t turn) {
  {
    std::lock_guard<std::mutex> lock(stdin_mutex_);
    stdin_turn_ = turn + 1;
  }
  stdin_turn_changed_.notify_all();
}

void Hashing::one_shot(Job &job) {
  const Task &task = job.task;
  Outcome &o = job.outcome;
  Input input;
  Message message;
  o.error = input.open(task.file);
  if (o.error == 0) {
    o.opened = true;
    o.error = message.read_all(input);
  }
  if (o.error == ENOMEM) {
    // Not an error of the input: the one-shot library needs all of it at once.
    o.error = 0;
    o.failure = "does not fit in memory (" + std::to_string(message.size()) +
                " bytes read); -i hashes a whole message in one call";
    return;
  }
  if (o.error != 0) return;
  o.output.resize(output_bytes(task));
  const int rc = task.library(static_cast<int>(task.bits), message.data(),
                              8 * static_cast<uint64_t>(message.size()), o.output.data());
  if (rc != 0) {
    o.output.clear();
    o.failure = "the library refused it (CryptHash returned " + std::to_string(rc) + ")";
  }
}

void Hashing::run(Job *const *jobs, size_t count) {
  ReadBuffer chunk;
  // Inputs whole after their first read, by instance and output length, for one
  // crypthash_hash_many call each.
  Small small;

  for (size_t j = 0; j < count; ++j) {
    Job &job = *jobs[j];
    const bool from_stdin = job.task.file == "-";
    if (from_stdin) wait_for_stdin(job.task.stdin_turn);
    bool stdin_released = !from_stdin;
    try {
      hash_one(job, chunk, small, stdin_released);
    } catch (const std::bad_alloc &) {
      no_memory(job);
    }
    release_stdin(job, stdin_released);
  }

  for (auto &[key, group] : small) {
    if (group.empty()) continue;
    try {
      std::vector<const void *> data;
      std::vector<uint64_t> bits;
      std::vector<unsigned char *> out;
      for (auto &[job, bytes] : group) {
        job->outcome.output.resize(output_bytes(job->task));
        data.push_back(bytes.data());
        bits.push_back(8 * static_cast<uint64_t>(bytes.size()));
        out.push_back(job->outcome.output.data());
      }
      const int rc = crypthash_hash_many(library_instance(*key.first), group.size(), data.data(),
                                         bits.data(), out.data(), key.second);
      if (rc == CRYPTHASH_OK) continue;
      for (auto &entry : group) {
        entry.first->outcome.output.clear();
        entry.first->outcome.failure = library_failure(rc);
      }
    } catch (const std::bad_alloc &) {
      for (auto &entry : group) no_memory(*entry.first);
    }
  }
}

void Hashing::release_stdin(const Job &job, bool &released) {
  if (released) return;
  released = true;
  done_with_stdin(job.task.stdin_turn);
}

void Hashing::hash_one(Job &job, ReadBuffer &chunk, Small &small,
                       bool &stdin_released) {
  const Task &task = job.task;
  Outcome &o = job.outcome;
  if (task.library != nullptr) {
    one_shot(job);
    return;
  }

  if (!chunk) chunk.allocate(kChunk);
  Input input;
  o.error = input.open(task.file);
  o.opened = o.error == 0;
  ptrdiff_t n = o.opened ? input.read(chunk.get(), kChunk, o.error) : -1;
  const bool tree = is_tree(*task.instance);
  // crypthash_hash_many takes no key: a MAC streams, whatever the size; nor a tree instance.
  if (n >= 0 && static_cast<size_t>(n) <= kSmall && held(task) && task.mac == nullptr && !tree) {
    release_stdin(job, stdin_released);
    std::vector<std::pair<Job *, std::vector<unsigned char>>> &group = small[{task.instance, task.bits}];
    group.emplace_back(&job, std::vector<unsigned char>(chunk.get(), chunk.get() + n));
    return;
  }
  crypthash_hasher h;
  crypthash_tree_hasher t;
  crypthash_hmac_hasher m;
  int rc = CRYPTHASH_OK;
  const bool verify = task.mac != nullptr && !task.expected_mac.empty();
  if (task.mac != nullptr) {
    // Before the copy of the keyed hash, which is wiped; a MAC that is verified is never output.
    if (!verify) o.output.resize(output_bytes(task));
    m = *task.mac;
  } else if (tree) {
    rc = crypthash_tree_init(&t, library_instance(*task.instance), nullptr, 0);
  } else {
    rc = crypthash_init(&h, library_instance(*task.instance));
  }
  const auto absorb = [&](const unsigned char *data, size_t bytes) {
    return task.mac != nullptr ? crypthash_hmac_update(&m, data, bytes)
           : tree              ? crypthash_tree_update(&t, data, bytes)
                               : crypthash_update(&h, data, bytes);
  };
  const bool long_file = task.file != "-" && input.size_hint() >= kReadAheadFrom;
  for (int chunks = 0; n > 0 && rc == CRYPTHASH_OK; ++chunks) {
    rc = absorb(chunk.get(), static_cast<size_t>(n));
    if (tree && task.threads > 1 && rc == CRYPTHASH_OK && static_cast<size_t>(n) == kChunk &&
        chunks == 0) {
      // The first read was whole chunks: the rest on the threads, or (none starting) as below.
      TreeThreads threads(library_instance(*task.instance), task.threads);
      if (threads.started()) {
        rc = threads.absorb(input, t, o.error);
        break;
      }
    }
    if (long_file && static_cast<size_t>(n) == kChunk && chunks == 0) {
      // The rest of a long file on the read-ahead thread, in larger chunks; without one, here.
      ReadAhead ahead(input, kAheadChunk, kAheadSlots);
      if (ahead.started()) {
        const unsigned char *data;
        while (rc == CRYPTHASH_OK && (n = ahead.next(data, o.error)) > 0) {
          rc = absorb(data, static_cast<size_t>(n));
        }
        break;
      }
    }
    n = static_cast<size_t>(n) == kChunk ? input.read(chunk.get(), kChunk, o.error) : 0;
  }
  release_stdin(job, stdin_released);
  if (task.mac != nullptr) {
    if (o.error == 0 && rc == CRYPTHASH_OK && verify) {
      // In constant time, in the library: a mismatch is a result, not a failure.
      rc = crypthash_hmac_verify(&m, task.expected_mac.data(), task.expected_mac.size());
      o.mac_matches = rc == CRYPTHASH_OK;
      if (rc == CRYPTHASH_ERROR_MISMATCH) rc = CRYPTHASH_OK;
    } else if (o.error == 0 && rc == CRYPTHASH_OK) {
      rc = crypthash_hmac_final(&m, o.output.data(), o.output.size());
    }
    wipe(&m, sizeof m);  // the copy of the keyed hashes, whatever became of the MAC
    if (o.error != 0 || rc != CRYPTHASH_OK) o.output.clear();
    if (o.error == 0 && rc != CRYPTHASH_OK) o.failure = library_failure(rc);
    return;
  }
  if (o.error != 0) return;
  if (rc != CRYPTHASH_OK) {
    o.failure = library_failure(rc);
    return;
  }
  if (tree) {
    finish_tree(job, t);
  } else {
    finish(job, h);
  }
}

}  // namespace crypthash::tool
