// The installer reads its script from the archive comment: 8-bit and UTF-16 comments, none,
// encrypted headers (the password asked once and kept for the extraction), a damaged file.
#include <gtest/gtest.h>

#include "base/error_state.h"
#include "crypt/crc32.h"
#include "installer/installer_script.h"
#include "pack/archive_builder.h"
#include "support/recording_ui.h"
#include "unit/fs/scratch_dir.h"

namespace {

class InstallerScript : public testing::Test {
 protected:
  void SetUp() override { InitCrc32Table(); }

  // Writes f.txt and packs it into setup.exe with the script as the archive comment; nullopt
  // writes none. A non-empty password also encrypts the headers. Returns the installer's path.
  std::u16string Build(std::optional<std::string> script, std::u16string_view password = {}) {
    scratch.write(u"f.txt", "f");
    BuildOptions options;
    options.script = std::move(script);
    options.password = password;
    options.encryptHeaders = !password.empty();
    PackLog log;
    ArchiveBuilder builder(options, log);
    EXPECT_TRUE(builder.addPath(scratch.host(u"f.txt").string()));
    EXPECT_TRUE(builder.write(scratch.host(u"setup.exe").string()));
    return scratch.path(u"setup.exe");
  }

  ScratchDir scratch;
  RecordingUi ui;
};

TEST_F(InstallerScript, CommentsComeBackAsUtf16) {
  struct Case {
    const char* name;
    std::optional<std::string> script;
    std::u16string want;
  } cases[] = {
      {"8-bit", "Title=Demo\r\nPath=demo\r\n", u"Title=Demo\r\nPath=demo\r\n"},
      {"UTF-16", "Title=Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5", u"Title=Gr\u00FC\u00DFe \u65E5"},
      {"none", std::nullopt, u""},
  };
  // Each case rebuilds setup.exe at the same path. The non-ASCII 8-bit input must come back as the
  // UTF-16 text in want.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string setup = Build(c.script);
    ExtractOptions options;
    EXPECT_EQ(ReadInstallerScript(setup, options), c.want);
    EXPECT_EQ(Errors().exitCode, 0);
    EXPECT_EQ(ui.errorCount, 0);
  }
}

TEST_F(InstallerScript, EncryptedHeadersAskOnceAndKeepThePassword) {
  std::u16string setup = Build("Path=secret", u"pw");
  ui.passwords = {u"pw"};
  ExtractOptions options;
  EXPECT_EQ(ReadInstallerScript(setup, options), u"Path=secret");
  // The answered password is stored in the options for the extraction that follows.
  EXPECT_EQ(std::u16string(options.password), u"pw");
  EXPECT_EQ(ui.passwordAsks, 1);
}

TEST_F(InstallerScript, DamagedOrMissingInstallersGiveNoScriptAndNoMessage) {
  // 5000 'x' bytes form no archive and missing.exe does not exist. Neither may log an error or set
  // an exit code.
  scratch.write(u"junk.exe", std::string(5000, 'x'));
  for (const char16_t* name : {u"junk.exe", u"missing.exe"}) {
    ExtractOptions options;
    EXPECT_EQ(ReadInstallerScript(scratch.path(name), options), u"");
    EXPECT_EQ(ui.errorCount, 0);
    EXPECT_EQ(Errors().exitCode, 0);
  }
}

}  // namespace
