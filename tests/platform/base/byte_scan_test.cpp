#include "platform/base/byte_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace brimwold {
namespace {

// Eight bytes at a time must find what a byte-by-byte look finds: the first member, wherever it
// stands, past other control characters and bytes with the top bit set.
TEST(ControlSetTest, FindsTheFirstMemberAsAByteByByteLookWould) {
  constexpr ControlSet set{'\r', '\n', 26};
  const std::uint8_t fillers[] = {'a', ' ', 0x7F, 0x80, 0x9F, 0xA0, 0xFF, 0x1F, 27, 9};
  const std::uint8_t members[] = {'\r', '\n', 26};
  for (std::uint8_t filler : fillers) {
    for (std::size_t size = 0; size <= 20; ++size) {
      for (std::size_t at = 0; at <= size; ++at) {
        for (std::uint8_t member : members) {
          std::basic_string<std::uint8_t> text(size, filler);
          if (at < size) text[at] = member;
          if (at + 3 < size) text[at + 3] = '\n';
          std::size_t expected = 0;
          while (expected < size && text[expected] != '\r' && text[expected] != '\n' &&
                 text[expected] != 26)
            ++expected;
          ASSERT_EQ(set.Find(text.data(), size), expected)
              << int(filler) << " size " << size << " at " << at;
        }
      }
    }
  }
  EXPECT_EQ(ControlSet::All().Find(reinterpret_cast<const std::uint8_t*>("abcdefghij\x1f"), 11), 10u);
}

}  // namespace
}  // namespace brimwold
