#include "platform/digest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Published SHA-256 values, around the one- and two-block padding edges.
TEST(Sha256, MatchesKnownDigests) {
  const struct {
    std::string in;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::sha256Hex(c.in), c.digest) << c.in.size() << " bytes";
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes.push_back(char(i * 7 + 3));
  const std::string whole = platform::sha256Hex(bytes);
  for (std::size_t step : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 999u}) {
    platform::Sha256 s;
    for (std::size_t at = 0; at < bytes.size(); at += step) s.add(std::string_view(bytes).substr(at, step));
    EXPECT_EQ(s.hex(), whole) << "pieces of " << step;
  }
}

}  // namespace
