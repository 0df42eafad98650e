// Encrypted archives written by the packer and extracted by the Extractor: the password from
// the options or the prompt, one prompt for many files, refusals, wrong passwords, and
// archives whose headers are encrypted too.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/error_state.h"
#include "base/message_ids.h"
#include "crypt/crc32.h"
#include "crypt/key_cache.h"
#include "extract/extractor.h"
#include "pack/archive_builder.h"
#include "support/recording_ui.h"
#include "unit/fs/scratch_dir.h"
#include "unit/roundtrip/extract_into.h"

namespace fs = std::filesystem;

namespace {

// SetUp builds in/ with three files, one of them in a subfolder. Pack writes setup.vyk from in/,
// Extract unpacks it into dest, and ui counts password prompts and logged messages.
class EncryptedExtract : public testing::Test {
 protected:
  void SetUp() override {
    InitCrc32Table();
    fs::create_directories(scratch.host(u"in/sub"));
    // The input is 5003 bytes of text plus 70000 bytes of one repeated byte, so the archive holds
    // both compressible data and a nested folder.
    scratch.write(u"in\\one.txt", std::string(5000, 'x') + "one");
    scratch.write(u"in\\sub\\two.txt", "two");
    scratch.write(u"in\\three.bin", std::string(70000, '\3'));
  }

  void Pack(std::u16string_view password, bool encryptHeaders, int level = 3) {
    BuildOptions options;
    options.level = level;
    options.password = password;
    options.encryptHeaders = encryptHeaders;
    PackLog log;
    ArchiveBuilder builder(options, log);
    // Appending "/." adds the contents of in, so entries come out as dest\one.txt rather than
    // dest\in\one.txt, as AllExtracted expects.
    ASSERT_TRUE(builder.addPath(scratch.host(u"in").string() + "/."));
    ASSERT_TRUE(builder.write(scratch.host(u"setup.vyk").string()));
  }

  // An empty password leaves the options without one, so extraction must ask through ui.
  int Extract(std::u16string_view password = {}) {
    return ExtractInto(scratch, u"setup.vyk", password);
  }
  bool AllExtracted() {
    return scratch.read(u"dest\\one.txt") == std::string(5000, 'x') + "one" &&
           scratch.read(u"dest\\sub\\two.txt") == "two" &&
           scratch.read(u"dest\\three.bin") == std::string(70000, '\3');
  }

  ScratchDir scratch;
  RecordingUi ui;
};

TEST_F(EncryptedExtract, PasswordFromTheOptionsAsksNothing) {
  Pack(u"Geheimnis\u00e9", false);
  EXPECT_EQ(Extract(u"Geheimnis\u00e9"), 0);
  EXPECT_TRUE(AllExtracted());
  EXPECT_EQ(ui.passwordAsks, 0);
}

TEST_F(EncryptedExtract, OnePromptServesEveryFile) {
  Pack(u"pw", false);
  // Only one answer is queued; the single ask shows it was reused for all three files.
  ui.passwords = {u"pw"};
  EXPECT_EQ(Extract(), 0);
  EXPECT_TRUE(AllExtracted());
  EXPECT_EQ(ui.passwordAsks, 1);
}

TEST_F(EncryptedExtract, RefusedPromptEndsTheArchiveWithWrongPasswordLine) {
  Pack(u"pw", false);
  int code = Extract();  // the fake refuses
  EXPECT_EQ(ui.passwordAsks, 1);
  EXPECT_TRUE(ui.logged(msg::kWrongPassword));
  EXPECT_FALSE(fs::exists(scratch.host(u"dest/one.txt")));
  EXPECT_EQ(code, exitcode::kNoFiles);  // nothing written, no other code recorded
}

TEST_F(EncryptedExtract, WrongPasswordReportsEncryptedCrcAndLeavesNothing) {
  // At level 0, the wrong key must give exit code kCrc and the encrypted-CRC message, and neither
  // file may remain.
  Pack(u"right", false, 0);
  EXPECT_EQ(Extract(u"wrong"), exitcode::kCrc);
  EXPECT_TRUE(ui.logged(msg::kEncryptedCrcFailed));
  EXPECT_FALSE(fs::exists(scratch.host(u"dest/one.txt")));
  EXPECT_FALSE(fs::exists(scratch.host(u"dest/three.bin")));
}

TEST_F(EncryptedExtract, EncryptedHeadersAskOnceForTheArchive) {
  Pack(u"hdr", true);
  ui.passwords = {u"hdr"};
  EXPECT_EQ(Extract(), 0);
  EXPECT_TRUE(AllExtracted());
  EXPECT_EQ(ui.passwordAsks, 1);
}

TEST_F(EncryptedExtract, EncryptedHeadersWithAWrongPasswordFailAsEncryptedCrc) {
  Pack(u"hdr", true);
  int code = Extract(u"nope");
  // The header failure records 3, then "nothing written" (10) replaces it, as codes combine.
  EXPECT_EQ(code, exitcode::kNoFiles);
  EXPECT_TRUE(ui.logged(msg::kEncryptedCrcFailed));
  EXPECT_FALSE(fs::exists(scratch.host(u"dest/one.txt")));
}

TEST_F(EncryptedExtract, RefusingTheArchivePasswordEndsTheProcessWithUserBreak) {
  Pack(u"hdr", true);
  // Refusing the header password ends the whole process with code 255, so EXPECT_EXIT runs Extract
  // in a child process.
  EXPECT_EXIT(Extract(), testing::ExitedWithCode(255), "");
}

}  // namespace
