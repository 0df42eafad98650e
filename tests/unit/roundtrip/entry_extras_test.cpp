// Streams and security descriptors attached by the archive builder and restored by the
// Extractor: on files and folders, compressed, encrypted, and after a volume change.
// Natively a stream is a user extended attribute and a descriptor is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/error_state.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"
#include "pack/archive_builder.h"
#include "platform/os.h"
#include "platform/streams.h"
#include "support/descriptor_bytes.h"
#include "support/recording_ui.h"
#include "unit/fs/scratch_dir.h"
#include "unit/roundtrip/extract_into.h"

namespace fs = std::filesystem;

namespace {

// Builds a stream extra. kind is left at its default, which these tests use for streams; Security
// below sets kSecurity.
EntryExtra Stream(std::string entry, std::u16string name, std::string data) {
  EntryExtra e;
  e.entry = std::move(entry);
  e.streamName = std::move(name);
  e.data.assign(data.begin(), data.end());
  return e;
}

EntryExtra Security(std::string entry, std::vector<u8> descriptor) {
  EntryExtra e;
  e.kind = EntryExtra::Kind::kSecurity;
  e.entry = std::move(entry);
  e.data = std::move(descriptor);
  return e;
}

// One parameter set. A volumeSize of 0 gives a single volume, as the first test expects.
struct Mode {
  const char* name;
  int level;
  const char16_t* password;
  u64 volumeSize;
};

const Mode kModes[] = {
    {"Stored", 0, u"", 0},
    {"Compressed", 3, u"", 0},
    {"Encrypted", 3, u"s\u00e9cret", 0},
    // big.bin spans many volumes, and its stream does not fit after its last part.
    {"AcrossVolumes", 0, u"", 2048},
};

class EntryExtras : public testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    InitCrc32Table();
    // Each mode is skipped, not failed, when the scratch file system cannot hold user extended
    // attributes.
    if (!KeepsStreams(scratch))
      GTEST_SKIP() << "the temporary folder's file system keeps no user extended attributes";
    fs::create_directories(scratch.host(u"in/docs"));
    scratch.write(u"in\\docs\\readme.txt", "read me");
    // 60 KiB of seeded random bytes that do not shrink, so big.bin spans many 2048-byte volumes.
    big = RandomText(60 * 1024, 3);
    scratch.write(u"in\\big.bin", big);
  }

  // Packs in/ with `extras` into setup.exe; false when the builder refuses.
  bool Pack(const Mode& mode, std::vector<EntryExtra> extras) {
    BuildOptions options;
    options.level = mode.level;
    options.password = mode.password;
    options.volumeSize = mode.volumeSize;
    options.extras = std::move(extras);
    PackLog log;
    ArchiveBuilder builder(options, log);
    EXPECT_TRUE(builder.addPath(scratch.host(u"in").string() + "/."));
    bool ok = builder.write(scratch.host(u"setup.exe").string());
    // The count and paths are kept after the call: the first test compares counts and the second
    // reads every volume.
    volumes = builder.volumes().size();
    volumePaths = builder.volumes();
    return ok;
  }

  int Extract(const Mode& mode) {
    return ExtractInto(scratch, u"setup.exe", mode.password);
  }

  std::string StreamOf(const std::u16string& host, std::u16string_view name) {
    return ExtractedStream(scratch, host, name);
  }

  std::string big;
  size_t volumes = 0;
  std::vector<std::string> volumePaths;
  ScratchDir scratch;
  RecordingUi ui;
};

TEST_P(EntryExtras, StreamsAndDescriptorsComeBackOnTheirEntries) {
  const Mode& mode = GetParam();
  // Most of a volume, yet small enough for a file system's extended attribute.
  const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n" + std::string(1500, ';');
  size_t plainVolumes = 0;
  // When volumes are split, a run without extras first gives the baseline count.
  if (mode.volumeSize) {
    ASSERT_TRUE(Pack(mode, {}));
    plainVolumes = volumes;
  }
  // The same entry is named with "/" in one extra and "\\" in another, and one stream goes on the
  // folder itself.
  ASSERT_TRUE(Pack(mode, {Stream("big.bin", u"Zone.Identifier", zone),
                          Stream("docs/readme.txt", u"summary", "one line"),
                          Stream("docs", u"folder note", "on the folder"),
                          Security("docs\\readme.txt", descriptor_bytes::AllowOne())}));
  if (mode.volumeSize)
    EXPECT_EQ(volumes, plainVolumes + 1);  // the stream opened a volume of its own
  else
    EXPECT_EQ(volumes, 1u);
  EXPECT_EQ(Extract(mode), 0);
  EXPECT_EQ(ui.errorCount, 0);
  EXPECT_EQ(scratch.read(u"dest\\big.bin"), big);
  EXPECT_EQ(scratch.read(u"dest\\docs\\readme.txt"), "read me");
  EXPECT_TRUE(StreamOf(u"big.bin", u"Zone.Identifier") == zone);
  EXPECT_EQ(StreamOf(u"docs\\readme.txt", u"summary"), "one line");
  EXPECT_EQ(StreamOf(u"docs", u"folder note"), "on the folder");
  // readme.txt has no Zone.Identifier: each stream lands only on its own entry.
  EXPECT_EQ(StreamOf(u"docs\\readme.txt", u"Zone.Identifier"), "<none>");
}

// Joins every volume into one string and searches it. The content may appear in the clear exactly
// when the mode has an empty password.
TEST_P(EntryExtras, StreamContentIsNotStoredInTheClearUnderAPassword) {
  const Mode& mode = GetParam();
  const std::string secret = "stream content that must not be readable";
  ASSERT_TRUE(Pack(mode, {Stream("big.bin", u"s", secret)}));
  std::string archive;
  for (const std::string& path : volumePaths) {
    std::ifstream in(path, std::ios::binary);
    archive.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool clear = archive.find(secret) != std::string::npos;
  EXPECT_EQ(clear, mode.password[0] == 0);
}

// The test names come from Mode::name.
INSTANTIATE_TEST_SUITE_P(Modes, EntryExtras, testing::ValuesIn(kModes),
                         [](const auto& param) { return std::string(param.param.name); });

struct Refusal {
  const char* name;
  EntryExtra extra;
};

// Each refusal packs a single a.txt in a fresh scratch folder. write must return false, the log
// must hold kFatal, and no archive file may exist.
TEST(EntryExtrasRefused, NothingIsWrittenForABadExtra) {
  std::vector<u8> damaged = descriptor_bytes::AllowOne();
  damaged[0] = 2;  // revision
  const Refusal refusals[] = {
      {"no such entry", Stream("missing.txt", u"s", "x")},
      {"a stream name with a colon", Stream("a.txt", u"s:t", "x")},
      {"an empty stream name", Stream("a.txt", u"", "x")},
      {"a damaged descriptor", Security("a.txt", damaged)},
  };
  InitCrc32Table();
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    ScratchDir scratch;
    scratch.write(u"a.txt", "a");
    BuildOptions options;
    options.extras = {r.extra};
    PackLog log;
    ArchiveBuilder builder(options, log);
    ASSERT_TRUE(builder.addPath(scratch.host(u"a.txt").string()));
    EXPECT_FALSE(builder.write(scratch.host(u"out.vyk").string()));
    EXPECT_EQ(log.exitCode(), exitcode::kFatal);
    EXPECT_FALSE(fs::exists(scratch.host(u"out.vyk")));
  }
}

}  // namespace
