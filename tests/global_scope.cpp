// SPDX-FileCopyrightText: 2026 The crypthash developers
// SPDX-License-Identifier: MIT OR Apache-2.0

// Two libraries of the family in the global scope at once: each ordered pair opened with
// RTLD_GLOBAL, the first before the second, and each library must still give what it gives alone
// and write exactly its own digest bytes. The second library is the one whose calls a shared name
// could hand to the first, which is already in the scope when it is relocated.
//
// This suite opens and closes the libraries itself (never through the harness loader, which
// keeps them open), and checks that each is unloaded again, so every pair starts from a global
// scope without any library of the family.
#include <dlfcn.h>
#include <stdio.h>

#include <map>

#include "own_calls.h"

namespace crypthash::test {
namespace {

Library open_library(const LibrarySpec &spec, int flags) {
  Library lib;
  lib.spec = &spec;
  lib.handle = dlopen(library_path(spec).c_str(), RTLD_NOW | flags);
  if (lib.handle == nullptr) return lib;
  lib.hash = reinterpret_cast<CryptHashFn>(dlsym(lib.handle, "CryptHash"));
  for (const char *name : {"hash_sponge", "hash_Fsponge"}) {
    if (exports(spec, name)) lib.driver = reinterpret_cast<DriverFn>(dlsym(lib.handle, name));
  }
  return lib;
}

bool loaded(const LibrarySpec &spec) {
  void *handle = dlopen(library_path(spec).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// What each library gives opened alone with RTLD_LOCAL, closed again afterwards.
std::map<const LibrarySpec *, std::vector<OwnCall>> alone(const std::vector<const LibrarySpec *> &specs) {
  std::map<const LibrarySpec *, std::vector<OwnCall>> calls;
  for (const LibrarySpec *spec : specs) {
    const Library lib = open_library(*spec, RTLD_LOCAL);
    if (lib.handle == nullptr || lib.hash == nullptr) {
      ADD_FAILURE() << "cannot open " << library_path(*spec) << ": " << dlerror();
      continue;
    }
    calls[spec] = run_own_calls(lib);
    dlclose(lib.handle);
    if (loaded(*spec)) ADD_FAILURE() << spec->name << " stays loaded after dlclose";
  }
  return calls;
}

class GlobalScope : public ::testing::TestWithParam<const LibrarySpec *> {};

TEST_P(GlobalScope, EachPartnerOpenedAfterGivesOwnDigests) {
  const LibrarySpec &first = *GetParam();
  if (!cpu_supports(first.level)) {
    GTEST_SKIP() << first.name << " needs " << level_title(first.level) << ", which this processor lacks";
  }
  std::vector<const LibrarySpec *> partners;
  for (const LibrarySpec &spec : all_libraries()) {
    if (&spec == &first) continue;
    if (cpu_supports(spec.level)) {
      partners.push_back(&spec);
    } else {
      printf("partner %s skipped: needs %s, which this processor lacks\n", spec.name, level_title(spec.level));
    }
  }
  std::vector<const LibrarySpec *> everyone = partners;
  everyone.push_back(&first);
  const auto own = alone(everyone);
  ASSERT_FALSE(HasFailure());

  for (const LibrarySpec *second : partners) {
    const std::string context = std::string(first.name) + " then " + second->name + " RTLD_GLOBAL";
    const Library a = open_library(first, RTLD_GLOBAL);
    const Library b = open_library(*second, RTLD_GLOBAL);
    ASSERT_NE(a.handle, nullptr) << context << ": " << dlerror();
    ASSERT_NE(b.handle, nullptr) << context << ": " << dlerror();

    expect_same_calls(run_own_calls(a), own.at(&first), context);
    expect_same_calls(run_own_calls(b), own.at(second), context);
    dlclose(b.handle);
    dlclose(a.handle);
    ASSERT_FALSE(loaded(first) || loaded(*second)) << context << ": not unloaded by dlclose";
    // One failing pair tells enough; the rest would repeat it.
    if (HasFailure()) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Libraries, GlobalScope, ::testing::ValuesIn(library_params()),
                         library_param_name);

}  // namespace
}  // namespace crypthash::test
