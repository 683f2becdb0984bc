// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Preloaded into the tool by the end-to-end tests (LD_PRELOAD) to make what it depends on fail,
// as set in its environment:
//   CRYPTHASH_SHIM_THREADS=fail     pthread_create fails with EAGAIN, as under ulimit -u
//   CRYPTHASH_SHIM_FAIL_EVERY=N     every Nth malloc, calloc or realloc of at least
//   CRYPTHASH_SHIM_FAIL_FROM=BYTES  BYTES (default 1) returns NULL with ENOMEM (operator new
//                                   allocates through malloc, so it throws std::bad_alloc)
// Not for sanitizer builds: their runtimes own malloc and pthread_create in the executable.
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

#include <atomic>

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
}

namespace {

// The environment, read at the first call (getenv allocates nothing).
struct Settings {
  unsigned long every = 0;
  size_t from = 1;
  bool fail_threads = false;
};

const Settings &settings() {
  static const Settings s = [] {
    Settings r;
    if (const char *e = getenv("CRYPTHASH_SHIM_FAIL_EVERY")) r.every = strtoul(e, nullptr, 10);
    if (const char *f = getenv("CRYPTHASH_SHIM_FAIL_FROM")) r.from = strtoul(f, nullptr, 10);
    const char *t = getenv("CRYPTHASH_SHIM_THREADS");
    r.fail_threads = t != nullptr && t[0] == 'f';
    return r;
  }();
  return s;
}

std::atomic<unsigned long> counted{0};

bool fail(size_t size) {
  const Settings &s = settings();
  if (s.every == 0 || size < s.from) return false;
  if (counted.fetch_add(1, std::memory_order_relaxed) % s.every != s.every - 1) return false;
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" {

void *malloc(size_t size) { return fail(size) ? nullptr : __libc_malloc(size); }

void *calloc(size_t count, size_t size) {
  return fail(count * size) ? nullptr : __libc_calloc(count, size);
}

void *realloc(void *p, size_t size) { return fail(size) ? nullptr : __libc_realloc(p, size); }

int pthread_create(pthread_t *thread, const pthread_attr_t *attr, void *(*start)(void *),
                   void *arg) {
  if (settings().fail_threads) return EAGAIN;
  using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
  static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  return real(thread, attr, start, arg);
}

}  // extern "C"
