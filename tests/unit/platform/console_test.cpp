/*
 * Tests os::ReadLineWithoutEcho on standard input reopened from a temporary file. Each call
 * returns one line without its "\n" or "\r\n" and with a terminating zero. An empty line gives
 * length 0. A line longer than the buffer fails but is still consumed, so the next call reads the
 * following line. End of input fails.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/os.h"

namespace {

// Standard input redirected to a file: the line reader takes one line per call and leaves
// the rest for the next.
TEST(ReadLineWithoutEcho, ReadsLinesFromRedirectedInput) {
  std::string path = testing::TempDir() + "tovu_console_lines";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::string content = "first\nsecond\r\n\n" + std::string(40, 'x') + "\nlast";
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);

  char buf[32];
  // Starts at 99 so the checks below prove that the call wrote the length.
  size_t n = 99;
  ASSERT_TRUE(os::ReadLineWithoutEcho(buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf, n), "first");
  EXPECT_EQ(buf[n], 0);
  ASSERT_TRUE(os::ReadLineWithoutEcho(buf, sizeof buf, &n));
  EXPECT_EQ(std::string(buf), "second");
  ASSERT_TRUE(os::ReadLineWithoutEcho(buf, sizeof buf, &n));
  EXPECT_EQ(n, 0u);
  // A 32-byte buffer holds at most 31 characters plus the terminator, and the line has 40.
  EXPECT_FALSE(os::ReadLineWithoutEcho(buf, sizeof buf, &n)) << "40 bytes do not fit in 31";
  EXPECT_EQ(n, 0u);
  ASSERT_TRUE(os::ReadLineWithoutEcho(buf, sizeof buf, &n)) << "the long line was consumed";
  EXPECT_EQ(std::string(buf, n), "last");
  EXPECT_FALSE(os::ReadLineWithoutEcho(buf, sizeof buf, &n)) << "end of input";
  std::remove(path.c_str());
}

}  // namespace
