// The instances of the family as data. A library picks one with the compile definition
// CRYPTHASH_INSTANCE=<name>; nothing else in the code types a rate or a digest length.
#pragma once

namespace crypthash {

enum class Mode { plain, feed_forward, extendable };

struct Instance {
  const char *name;
  Mode mode;
  int rate;    // bytes of each block XORed into the start of the state
  int digest;  // digest bytes of the fixed-output instances; 0 for extendable output
  int rounds;

  constexpr int capacity() const { return 256 - rate; }
  // Plain sponges output the start of the state, feed-forward sponges its end.
  constexpr int digest_offset() const { return mode == Mode::feed_forward ? 256 - digest : 0; }
  // What CryptHash passes its driver as hashlen.
  constexpr bool fixed_output() const { return mode != Mode::extendable; }
};

namespace instance {
inline constexpr Instance sponge384{"sponge384", Mode::plain, 160, 48, 20};
inline constexpr Instance sponge512{"sponge512", Mode::plain, 128, 64, 20};
inline constexpr Instance fsponge768{"fsponge768", Mode::feed_forward, 152, 96, 24};
inline constexpr Instance fsponge1024{"fsponge1024", Mode::feed_forward, 120, 128, 24};
inline constexpr Instance xof128{"xof128", Mode::extendable, 128, 0, 20};
inline constexpr Instance xof160{"xof160", Mode::extendable, 160, 0, 20};
inline constexpr const Instance *all[] = {&sponge384, &sponge512, &fsponge768,
                                          &fsponge1024, &xof128, &xof160};
}  // namespace instance

}  // namespace crypthash

#ifdef CRYPTHASH_INSTANCE
namespace crypthash {
inline constexpr Instance kInstance = instance::CRYPTHASH_INSTANCE;

#ifdef CRYPTHASH_DRIVER
// The build names the exported driver; it must be the one of the instance's mode.
#define CRYPTHASH_NAME_OF2(x) #x
#define CRYPTHASH_NAME_OF(x) CRYPTHASH_NAME_OF2(x)
constexpr bool same_name(const char *a, const char *b) {
  return *a == *b && (*a == 0 || same_name(a + 1, b + 1));
}
static_assert(same_name(CRYPTHASH_NAME_OF(CRYPTHASH_DRIVER),
                        kInstance.mode == Mode::feed_forward ? "hash_Fsponge" : "hash_sponge"),
              "the exported driver does not match the instance's mode");
#endif
}  // namespace crypthash
#endif
