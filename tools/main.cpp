// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// crypthash: prints or verifies the digests of files with any instance of the family, in the
// formats of sha512sum, through libcrypthash (or, with -i, one of the one-shot libraries).
#include <errno.h>
#include <malloc.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "check.h"
#include "console.h"
#include "digest_lines.h"
#include "hashing.h"
#include "libcrypthash.h"
#include "list.h"
#include "mac_keys.h"
#include "options.h"
#include "quoting.h"
#include "run.h"

#ifndef CRYPTHASH_VERSION
#define CRYPTHASH_VERSION "unknown"
#endif

namespace crypthash::tool {
namespace {

// Makes --kernel, or the CRYPTHASH_KERNEL the library reads, take effect; a kernel that is not
// in this build or that this machine cannot run is an error rather than a quiet fallback. Only
// --list and --selftest go on past a refused CRYPTHASH_KERNEL (in `refused`): they are how one
// sees what this machine runs. An empty CRYPTHASH_KERNEL counts as unset; an empty --kernel is
// a name like any other, and refused.
bool choose_kernel(const Options &opts, Console &console, std::optional<RefusedKernel> &refused) {
  const char *env = getenv("CRYPTHASH_KERNEL");
  if (!opts.kernel && (env == nullptr || *env == '\0')) return true;
  const std::string name = opts.kernel ? *opts.kernel : env;
  const int rc = crypthash_use_kernel(name.c_str());
  if (rc == CRYPTHASH_OK) return true;
  const std::string problem =
      (opts.kernel ? "--kernel " : "CRYPTHASH_KERNEL=") + quote_name(name) + ": " +
      (rc == CRYPTHASH_ERROR_KERNEL ? "no such kernel (choose from " + join(kernel_names(), ", ") + ")"
                                    : std::string(crypthash_strerror(rc)));
  if (opts.kernel) return usage_error(console, problem);
  if (opts.list || opts.selftest) {
    refused = RefusedKernel{name, rc, problem};
    return true;
  }
  console.error(problem);
  return false;
}

uint64_t output_bytes(const Task &task) {
  return task.instance->fixed_output() ? static_cast<uint64_t>(task.instance->digest)
                                       : task.bits / 8;
}

std::string_view input_problem(const Outcome &o) {
  return o.error != 0 ? std::string_view(strerror(o.error)) : std::string_view(o.failure);
}

int hash_files(const Options &opts, Libraries &libraries, const MacKeys *keys,
               Console &console) {
  CryptHashFn library = nullptr;
  if (!opts.form.empty()) {
    std::string error;
    library = libraries.get(*opts.instance, error);
    if (library == nullptr) {
      console.error(error);
      return 1;
    }
  }
  int status = 0;
  const std::string tag = std::string("HMAC-") + opts.instance->name;
  // Prints one result; what it allocates comes before anything is written, so that running out
  // of memory leaves no part of a line.
  const auto print_result = [&](Job &job) {
    if (!job.outcome.ok()) {
      console.error_about(job.task.file, input_problem(job.outcome));
      status = 1;
      return;
    }
    const uint64_t bytes = output_bytes(job.task);
    if (opts.raw) {
      each_output_piece(job.outcome, bytes, [&](const unsigned char *p, size_t n) {
        console.write(p, n);
        return !console.failed();
      });
      return;
    }
    const LineFrame frame =
        keys != nullptr ? line_frame(job.task.file, tag.c_str(), 0, opts.zero)
                        : line_frame(job.task.file, opts.tag ? opts.instance->name : nullptr,
                                     job.task.bits, opts.zero, opts.binary);
    bool first = true;
    each_output_piece(job.outcome, bytes, [&](const unsigned char *p, size_t n) {
      if (first) console.out(frame.before);
      first = false;
      console.hex(p, n);
      return !console.failed();
    });
    if (!first) console.out(frame.after);
  };
  const auto print = [&](Item &item) {
    try {
      print_result(*item.job);
    } catch (const std::bad_alloc &) {
      console.error_about(item.job->task.file, strerror(ENOMEM));
      status = 1;
    }
  };
  Run run(opts, print);
  for (const std::string &file : opts.files) {
    try {
      Task task = make_task(file, *opts.instance, opts.bits, library);
      if (keys != nullptr) task.mac = keys->begun(*opts.instance);
      // One input of a tree instance has the threads of -j to itself.
      if (opts.files.size() == 1) task.threads = opts.jobs;
      run.hash(Item{}, std::move(task));
    } catch (const std::bad_alloc &) {
      // Not queued: what came before is printed first, to keep the order of the files.
      run.drain();
      console.error_about(file, strerror(ENOMEM));
      status = 1;
    }
  }
  run.drain();
  return status;
}

int run(Console &console, int argc, char **argv) {
  Options opts;
  if (!parse_options(argc, argv, opts, console)) return 1;
  int status = 0;
  std::optional<RefusedKernel> refused_kernel;
  if (opts.help) {
    console.out(usage());
  } else if (opts.version) {
    console.out("crypthash " CRYPTHASH_VERSION " (libcrypthash " + std::string(crypthash_version()) +
                ")\n");
  } else if (!choose_kernel(opts, console, refused_kernel)) {
    status = 1;
  } else {
    const Machine machine = probe_machine(opts);
    Libraries libraries(opts, machine);
    if (opts.list) {
      status = list_everything(opts, machine, refused_kernel, console);
    } else if (opts.selftest) {
      status = selftest_everything(opts, machine, refused_kernel, console);
    } else {
      // The key is read before any input; only the keyed hashes begun on it are kept.
      std::unique_ptr<MacKeys> keys;
      if (opts.hmac) {
        // /dev/stdin gets past the refusal of "-": reading the key would leave no message.
        const bool stdin_read = std::find(opts.files.begin(), opts.files.end(), "-") != opts.files.end();
        if (stdin_read && is_standard_input(*opts.hmac)) {
          usage_error(console, "--hmac " + quote_name(*opts.hmac) + ": the key cannot come from " +
                                   "standard input, which carries the " +
                                   (opts.check ? "list" : "messages"));
          return 1;
        }
        keys = std::make_unique<MacKeys>();
        if (const int error = keys->load(*opts.hmac)) {
          console.error("--hmac " + quote_name(*opts.hmac) + ": " +
                        (error == EFBIG ? "a key holds at most " + std::to_string(kMaxKeyBytes >> 20) +
                                              " MiB (" + std::to_string(kMaxKeyBytes) + " bytes)"
                                        : std::string(strerror(error))));
          return 1;
        }
      }
      status = opts.check ? check_lists(opts, libraries, keys.get(), console)
                          : hash_files(opts, libraries, keys.get(), console);
    }
  }
  return status;
}

// Running out of memory fails one input where it can (that input's message, the others
// hashed); anywhere else it ends the run with one message rather than an abort.
int run(int argc, char **argv) {
  Console console;
  int status;
  try {
    status = run(console, argc, argv);
  } catch (const std::bad_alloc &) {
    console.error(strerror(ENOMEM));
    status = 1;
  }
  if (!console.finish()) status = 1;
  return status;
}

}  // namespace
}  // namespace crypthash::tool

int main(int argc, char **argv) {
#ifdef M_ARENA_MAX
  // One malloc arena for all threads: each further arena reserves 64 MiB of address space,
  // and under an address-space limit (ulimit -v) -j N would spend it there, leaving threads
  // without an arena no memory at all. The tool allocates little per file, so they do not
  // contend for it.
  mallopt(M_ARENA_MAX, 1);
#endif
  return crypthash::tool::run(argc, argv);
}
