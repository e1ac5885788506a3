#include "platform/digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sha256_blocks.h"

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

// The SHA instructions' rounds give the plain rounds' state, block after
// block, from any state (the state here is what the bytes before left).
TEST(Sha256, TheShaInstructionsGiveThePlainRounds) {
  if (!platform::sha256::shaInstructions()) GTEST_SKIP() << "no SHA instructions on this CPU";
  std::vector<std::uint8_t> bytes(64 * 40);
  std::uint32_t x = 12345;
  for (std::uint8_t& b : bytes) b = std::uint8_t((x = x * 1103515245 + 12345) >> 23);
  for (std::size_t count : {1u, 2u, 3u, 17u, 40u}) {
    std::uint32_t plain[8], fast[8];
    for (int i = 0; i < 8; ++i) plain[i] = fast[i] = platform::sha256::kRound[i * 7] ^ std::uint32_t(count);
    platform::sha256::plainBlocks(plain, bytes.data(), count);
    platform::sha256::shaInstructionBlocks(fast, bytes.data(), count);
    EXPECT_EQ(std::memcmp(plain, fast, sizeof plain), 0) << count << " blocks";
  }
}

}  // namespace
