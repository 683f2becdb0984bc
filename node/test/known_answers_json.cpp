// Prints the digest cases of the known-answer table as JSON, for the Node.js tests: the table
// stays the one place the answers are written. Each case: instance, message pattern and length in
// bits, output bits, and the hex expected at byte `at` of the output.
#include <stdio.h>

#include "../../product/known_answers.h"

namespace ka = crypthash::known_answers;

static const char *pattern(ka::Message m) {
  switch (m) {
    case ka::Message::zeros: return "zeros";
    case ka::Message::ones: return "ones";
    case ka::Message::abc: return "abc";
    case ka::Message::top_bit: return "top_bit";
    case ka::Message::counter: return "counter";
  }
  return "?";
}

int main() {
  printf("[\n");
  const char *separator = "";
  for (const ka::Digest &d : ka::kDigests) {
    printf("%s  {\"instance\": \"%s\", \"message\": \"%s\", \"databitlen\": %llu, "
           "\"hashbitlen\": %d, \"at\": %ld, \"hex\": \"%s\"}",
           separator, d.instance->name, pattern(d.message),
           static_cast<unsigned long long>(d.databitlen), d.hashbitlen, d.at, d.hex);
    separator = ",\n";
  }
  printf("\n]\n");
  return 0;
}
