/*
 * Checks three ways of taking a password. setUtf8 takes strict UTF-8 of 1 to 127 UTF-16 units.
 * ReadPasswordFile drops a byte-order mark and one line end from a file. PromptPassword reads
 * lines from standard input, and when confirming reads a second line and compares. Every failing
 * case here leaves the text empty and sets an error, and the error never holds the password text
 * checked for. Each case writes its input to a file under the test temp folder and removes it
 * afterwards.
 */
#include "pack/password_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Writes in binary, so CR LF, byte-order marks and zero bytes reach the file unchanged. Returns
// the path for the caller to read and remove.
std::string TempFile(const std::string& name, const std::string& content) {
  std::string path = testing::TempDir() + "tovu_pw_" + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  std::fwrite(content.data(), 1, content.size(), f);
  std::fclose(f);
  return path;
}

struct Utf8Case {
  std::string bytes;
  bool ok;
  std::u16string expected;
};

// The limit counts UTF-16 units: 63 + 2 + 62 = 127 passes, and one more 'x' fails. Overlong forms,
// encoded surrogates, truncated sequences, embedded zeros and empty input are all refused.
TEST(PasswordText, TakesStrictUtf8Of1To127Units) {
  const Utf8Case cases[] = {
      {"secret", true, u"secret"},
      {"p\xC3\xA4ss", true, u"p\u00E4ss"},
      {"\xF0\x9F\x98\x80", true, u"\U0001F600"},      // a surrogate pair
      {std::string(127, 'x'), true, std::u16string(127, u'x')},
      {std::string(128, 'x'), false, u""},
      {std::string(63, 'x') + "\xF0\x9F\x98\x80" + std::string(62, 'x'), true,
       std::u16string(63, u'x') + u"\U0001F600" + std::u16string(62, u'x')},  // 127 units
      {std::string(63, 'x') + "\xF0\x9F\x98\x80" + std::string(63, 'x'), false, u""},
      {"", false, u""},
      {"bad\xFF", false, u""},
      {"\xC0\xAF", false, u""},          // overlong '/'
      {"\xED\xA0\x80", false, u""},      // an encoded surrogate
      {"cut\xE2\x82", false, u""},       // truncated sequence
      {std::string("a\0b", 3), false, u""},
  };
  for (const auto& c : cases) {
    PasswordText pw;
    std::string error;
    EXPECT_EQ(pw.setUtf8(c.bytes.data(), c.bytes.size(), error), c.ok) << c.bytes;
    EXPECT_EQ(std::u16string(pw.view()), c.expected);
    EXPECT_EQ(error.empty(), c.ok);
  }
}

struct FileCase {
  std::string content;
  bool ok;
  std::u16string expected;
};

// Only one line end is stripped, so "secret\n\n" keeps a "\n", and spaces stay. A file that is
// empty or only a line end fails, and 5000 bytes is over 127 units.
TEST(ReadPasswordFile, StripsOneLineEnd) {
  const FileCase cases[] = {
      {"secret", true, u"secret"},
      {"secret\n", true, u"secret"},
      {"secret\r\n", true, u"secret"},
      {"secret\n\n", true, u"secret\n"},
      {" spaced out \n", true, u" spaced out "},
      {"\xEF\xBB\xBFsecret\n", true, u"secret"},
      {"\n", false, u""},
      {"", false, u""},
      {std::string(5000, 'x'), false, u""},
  };
  int i = 0;
  for (const auto& c : cases) {
    std::string path = TempFile(std::to_string(i++), c.content);
    PasswordText pw;
    std::string error;
    EXPECT_EQ(ReadPasswordFile(path.c_str(), pw, error), c.ok) << i;
    EXPECT_EQ(std::u16string(pw.view()), c.expected) << i;
    std::remove(path.c_str());
  }
}

TEST(ReadPasswordFile, ErrorsNameTheFileButNeverThePassword) {
  std::string path = TempFile("bad", "hunter2\xFF\n");
  PasswordText pw;
  std::string error;
  EXPECT_FALSE(ReadPasswordFile(path.c_str(), pw, error));
  // The error names the file's path but not its content.
  EXPECT_NE(error.find(path), std::string::npos);
  EXPECT_EQ(error.find("hunter2"), std::string::npos);
  std::remove(path.c_str());

  EXPECT_FALSE(ReadPasswordFile((path + ".missing").c_str(), pw, error));
  EXPECT_NE(error.find(".missing"), std::string::npos);
}

// The prompt reads standard input; here it is a file, as when the packer's input is a pipe.
TEST(PromptPassword, AsksTwiceAndComparesWhenConfirming) {
  struct Case {
    std::string input;
    bool confirm;
    bool ok;
    std::u16string expected;
  } cases[] = {
      {"first\nfirst\n", true, true, u"first"},
      {"first\nother\n", true, false, u""},
      {"only\n", false, true, u"only"},
      {"only\n", true, false, u""},
      {"", false, false, u""},
      {"\n", false, false, u""},
  };
  // Confirming fails on a mismatch or a missing second line. Empty input or an empty line fails
  // either way.
  int i = 0;
  for (const auto& c : cases) {
    std::string path = TempFile("stdin" + std::to_string(i++), c.input);
    // freopen points stdin at this case's file, so the prompt reads it as piped input.
    ASSERT_NE(std::freopen(path.c_str(), "rb", stdin), nullptr);
    PasswordText pw;
    std::string error;
    EXPECT_EQ(PromptPassword(pw, c.confirm, error), c.ok) << c.input;
    EXPECT_EQ(std::u16string(pw.view()), c.expected);
    EXPECT_EQ(error.find("first"), std::string::npos);
    std::remove(path.c_str());
  }
}

}  // namespace
