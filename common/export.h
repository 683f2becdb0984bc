// Entry points exported from a library; everything else is built with hidden visibility.
#pragma once

#define CRYPTHASH_EXPORT extern "C" __attribute__((visibility("default")))
#define CRYPTHASH_ALWAYS_INLINE inline __attribute__((always_inline))
