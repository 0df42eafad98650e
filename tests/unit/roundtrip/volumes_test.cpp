// Volume sets written by the packer and extracted by the Extractor: an entry spanning every
// volume, a volume that is missing, one supplied at the prompt from another folder, a
// new-style set renamed to old-style names, and a damaged part of a split entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "base/error_state.h"
#include "base/message_ids.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"
#include "pack/archive_builder.h"
#include "support/recording_ui.h"
#include "unit/fs/scratch_dir.h"
#include "unit/roundtrip/extract_into.h"

namespace fs = std::filesystem;

namespace {

constexpr u64 kVolumeSize = 64 * 1024;

struct SetMode {
  const char* name;
  int level;
  bool newNames;
  const char16_t* first;
  std::vector<const char16_t*> rest;
  bool solid = false;
  const char16_t* password = u"";
};

const SetMode kSets[] = {
    {"StoredOldNames", 0, false, u"setup.exe", {u"setup.v00", u"setup.v01"}},
    {"CompressedOldNames", 3, false, u"setup.exe", {u"setup.v00", u"setup.v01"}},
    {"StoredNewNames", 0, true, u"setup.part1.exe", {u"setup.part2.vyk", u"setup.part3.vyk"}},
    {"CompressedNewNames", 3, true, u"setup.part1.exe",
     {u"setup.part2.vyk", u"setup.part3.vyk"}},
    {"SolidEncrypted", 3, false, u"setup.exe", {u"setup.v00", u"setup.v01"}, true, u"p\u00e4ss"},
    {"StoredEncrypted", 0, true, u"setup.part1.exe", {u"setup.part2.vyk", u"setup.part3.vyk"},
     false, u"pw"},
};

class VolumeSet : public testing::Test {
 protected:
  void SetUp() override {
    InitCrc32Table();
    small1 = "first entry";
    // Random data does not shrink, so the middle entry needs all three volumes.
    middle = RandomText(size_t(kVolumeSize * 2 + kVolumeSize / 2), 7);
    small2 = "last entry";
    fs::create_directories(scratch.host(u"in"));
    scratch.write(u"in\\a.txt", small1);
    scratch.write(u"in\\b.bin", middle);
    scratch.write(u"in\\c.txt", small2);
  }

  // Packs in/ into a volume set named `first` beside it; the names of the volumes written.
  std::vector<std::string> Pack(const SetMode& mode) {
    BuildOptions options;
    options.level = mode.level;
    options.volumeSize = kVolumeSize;
    options.newVolumeNames = mode.newNames;
    options.solid = mode.solid;
    options.password = mode.password;
    password = mode.password;
    PackLog log;
    ArchiveBuilder builder(options, log);
    EXPECT_TRUE(builder.addPath(scratch.host(u"in").string() + "/."));
    EXPECT_TRUE(builder.write(scratch.host(mode.first).string()));
    return builder.volumes();
  }

  int Extract(const char16_t* first) {
    return ExtractInto(scratch, first, password);
  }

  std::string Read(const char16_t* rel) { return scratch.read(std::u16string(u"dest\\") + rel); }
  bool Exists(const char16_t* rel) {
    return fs::exists(scratch.host(std::u16string(u"dest\\") + rel));
  }
  void ExpectAllExtracted() {
    EXPECT_EQ(Read(u"a.txt"), small1);
    EXPECT_TRUE(Read(u"b.bin") == middle);
    EXPECT_EQ(Read(u"c.txt"), small2);
  }
  int MessageIndex(int id) {
    for (size_t i = 0; i < ui.messages.size(); i++)
      if (ui.messages[i].id == id) return int(i);
    return -1;
  }

  std::string small1, middle, small2;
  std::u16string password;
  ScratchDir scratch;
  RecordingUi ui;
};

class VolumeSetModes : public VolumeSet, public testing::WithParamInterface<SetMode> {};

TEST_P(VolumeSetModes, MiddleEntrySpanningEveryVolumeIsExtracted) {
  const SetMode& mode = GetParam();
  std::vector<std::string> volumes = Pack(mode);
  ASSERT_EQ(volumes.size(), 3u);
  for (size_t i = 0; i < mode.rest.size(); i++)
    EXPECT_EQ(volumes[i + 1], scratch.host(mode.rest[i]).string());
  // The middle entry has data in every volume: each holds part of it beyond its headers.
  EXPECT_EQ(Extract(mode.first), 0);
  ExpectAllExtracted();
  EXPECT_EQ(ui.errorCount, 0);
  EXPECT_EQ(ui.volumeAsks, 0);
  ASSERT_EQ(ui.announced.size(), 2u);
  EXPECT_EQ(ui.announced[0], mode.rest[0]);
  EXPECT_EQ(ui.announced[1], mode.rest[1]);
  // Progress runs over the whole set.
  u64 total = 0;
  for (const std::string& v : volumes) total += fs::file_size(v);
  EXPECT_EQ(ui.lastTotal, total);
  EXPECT_LE(ui.lastDone, total);
}

TEST_P(VolumeSetModes, MissingLastVolumeFailsTheSplitEntryAndEndsTheArchive) {
  const SetMode& mode = GetParam();
  std::vector<std::string> volumes = Pack(mode);
  ASSERT_EQ(volumes.size(), 3u);
  fs::remove(volumes[2]);
  EXPECT_EQ(Extract(mode.first), exitcode::kCrc);
  EXPECT_EQ(ui.volumeAsks, 1);
  int absent = MessageIndex(msg::kVolumeAbsent);
  // Encrypted, with no verified solid data before it: the message that suspects the password.
  int crc = MessageIndex(mode.password[0] ? msg::kEncryptedCrcFailed : msg::kCrcFailed);
  ASSERT_GE(absent, 0);
  ASSERT_GE(crc, 0);
  EXPECT_LT(absent, crc);
  EXPECT_EQ(ui.messages[size_t(crc)].arg, u"b.bin");
  EXPECT_EQ(Read(u"a.txt"), small1);
  EXPECT_FALSE(Exists(u"b.bin"));
  EXPECT_FALSE(Exists(u"c.txt"));
  EXPECT_FALSE(ui.logged(msg::kPackedCrcFailed));
}

TEST_P(VolumeSetModes, VolumeGivenAtThePromptFromAnotherFolder) {
  const SetMode& mode = GetParam();
  std::vector<std::string> volumes = Pack(mode);
  ASSERT_EQ(volumes.size(), 3u);
  fs::create_directories(scratch.host(u"elsewhere"));
  fs::rename(volumes[2], scratch.host(std::u16string(u"elsewhere\\") + mode.rest[1]));
  ui.nextVolumes = {scratch.path(u"missing\\nothing.vyk"),
                    scratch.path(std::u16string(u"elsewhere\\") + mode.rest[1])};
  EXPECT_EQ(Extract(mode.first), 0);
  ExpectAllExtracted();
  // The first answer names nothing: asked again.
  EXPECT_EQ(ui.volumeAsks, 2);
  EXPECT_EQ(ui.errorCount, 0);
  ASSERT_EQ(ui.announced.size(), 2u);
  EXPECT_EQ(ui.announced[1], mode.rest[1]);
  // The set's size is no longer known: progress falls back to the volume being read.
  EXPECT_EQ(ui.lastTotal,
            fs::file_size(scratch.host(std::u16string(u"elsewhere\\") + mode.rest[1])));
}

INSTANTIATE_TEST_SUITE_P(Modes, VolumeSetModes, testing::ValuesIn(kSets),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(VolumeSet, NewStyleSetWithOldStyleNamesIsFoundWithoutAsking) {
  std::vector<std::string> volumes = Pack(kSets[2]);
  ASSERT_EQ(volumes.size(), 3u);
  // setup.part1.exe -> setup.part1.v00 (old style) -> setup.part1.v01 (either style).
  fs::rename(volumes[1], scratch.host(u"setup.part1.v00"));
  fs::rename(volumes[2], scratch.host(u"setup.part1.v01"));
  EXPECT_EQ(Extract(u"setup.part1.exe"), 0);
  ExpectAllExtracted();
  EXPECT_EQ(ui.volumeAsks, 0);
  ASSERT_EQ(ui.announced.size(), 2u);
  EXPECT_EQ(ui.announced[0], u"setup.part1.v00");
  EXPECT_EQ(ui.announced[1], u"setup.part1.v01");
}

TEST_F(VolumeSet, DamagedPartOfASplitEntryIsReportedAndExtractionGoesOn) {
  std::vector<std::string> volumes = Pack(kSets[0]);
  ASSERT_EQ(volumes.size(), 3u);
  {
    // The middle volume holds nothing but a part of b.bin between its few headers.
    std::fstream f(volumes[1], std::ios::binary | std::ios::in | std::ios::out);
    f.seekg(std::streamoff(kVolumeSize / 2));
    char c = 0;
    f.read(&c, 1);
    c = char(c ^ 0x55);
    f.seekp(std::streamoff(kVolumeSize / 2));
    f.write(&c, 1);
  }
  EXPECT_EQ(Extract(u"setup.exe"), exitcode::kCrc);
  int packed = MessageIndex(msg::kPackedCrcFailed);
  int crc = MessageIndex(msg::kCrcFailed);
  ASSERT_GE(packed, 0);
  ASSERT_GE(crc, 0);
  EXPECT_LT(packed, crc);
  EXPECT_EQ(ui.messages[size_t(packed)].arg, u"b.bin");
  EXPECT_EQ(ui.messages[size_t(crc)].arg, u"b.bin");
  // Only the part that was damaged is reported.
  int packedCount = 0;
  for (const LoggedMessage& m : ui.messages) packedCount += m.id == msg::kPackedCrcFailed;
  EXPECT_EQ(packedCount, 1);
  EXPECT_FALSE(Exists(u"b.bin"));
  EXPECT_EQ(Read(u"a.txt"), small1);
  EXPECT_EQ(Read(u"c.txt"), small2);
}

TEST_F(VolumeSet, TruncatedMiddleVolumeFailsTheSplitEntryAndGoesOnInTheNext) {
  std::vector<std::string> volumes = Pack(kSets[0]);
  ASSERT_EQ(volumes.size(), 3u);
  fs::resize_file(volumes[1], kVolumeSize / 2);
  EXPECT_EQ(Extract(u"setup.exe"), exitcode::kCrc);
  EXPECT_TRUE(ui.logged(msg::kCrcFailed));
  EXPECT_FALSE(Exists(u"b.bin"));
  EXPECT_EQ(Read(u"a.txt"), small1);
  // The rest of b.bin in the last volume is skipped, not written as a file of its own.
  EXPECT_EQ(Read(u"c.txt"), small2);
  EXPECT_EQ(ui.volumeAsks, 0);
}

TEST_F(VolumeSet, NameWithoutRoomToCountOnIsNotReadAgainAsItsOwnSuccessor) {
  // "setup" gets ".vyk" before its number; a path with no room left for that keeps its name,
  // which must not be taken for the next volume.
  std::u16string dir = u"deep";
  while (scratch.path(dir + u"\\setup").size() < 1016) dir += u"\\" + std::u16string(200, u'd');
  dir.resize(dir.size() - (scratch.path(dir + u"\\setup").size() - 1021));
  ASSERT_EQ(scratch.path(dir + u"\\setup").size(), 1021u);
  fs::create_directories(scratch.host(dir));
  SetMode mode = kSets[0];
  std::u16string first = dir + u"\\setup";
  mode.first = first.c_str();
  ASSERT_EQ(Pack(mode).size(), 3u);
  EXPECT_EQ(Extract(first.c_str()), exitcode::kCrc);
  EXPECT_EQ(ui.volumeAsks, 1);
  EXPECT_TRUE(ui.logged(msg::kVolumeAbsent));
  EXPECT_FALSE(Exists(u"b.bin"));
}

}  // namespace
