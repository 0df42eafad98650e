// Extraction of stored archives written by our block writer: selection, folders, times,
// attributes, checksums, hostile names and damaged archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/error_state.h"
#include "base/message_ids.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"
#include "pack/block_writer.h"
#include "support/recording_ui.h"
#include "unit/fs/scratch_dir.h"
#include "unit/roundtrip/extract_into.h"

namespace fs = std::filesystem;

namespace {

// A view over the string's bytes with no copy, valid only while the string lives.
std::span<const u8> Bytes(const std::string& s) {
  return {reinterpret_cast<const u8*>(s.data()), s.size()};
}

// Attribute 0x20 by default; 0x21 adds the read-only bit, as the read-only test uses.
struct Entry {
  std::string name;
  std::string data;
  bool folder = false;
  u16 extraFlags = 0;
  u32 attributes = 0x20;
};

// Signature, main block, optional comment, the entries, end block.
std::vector<u8> BuildArchive(const std::vector<Entry>& entries, u16 mainFlags = 0) {
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  w.writeSignature();
  MainBlock m;
  m.flags = mainFlags;
  EXPECT_TRUE(w.writeMainBlock(m));
  for (const Entry& e : entries) {
    FileBlock b = StoredFileBlock(e.name, Bytes(e.data));
    // Every entry gets the same time, so entry times can be compared with each other after
    // extraction.
    b.dosTime = 0x5A8C6000;  // 2025-04-12 12:00:00
    b.flags |= e.extraFlags;
    b.attributes = e.attributes;
    // A folder overrides the entry's attributes with 0x10 and sets the directory flag.
    if (e.folder) {
      b.flags |= fileflag::kDirectoryMask;
      b.attributes = 0x10;
    }
    EXPECT_TRUE(w.writeFileBlock(b, Bytes(e.data)));
  }
  EXPECT_TRUE(w.writeEndBlock({}));
  return out;
}

class ExtractStored : public testing::Test {
 protected:
  void SetUp() override { InitCrc32Table(); }

  // Writes the archive beside the destination and extracts it into dest/.
  int Extract(const std::vector<u8>& archive) {
    {
      std::ofstream f(scratch.host(u"archive.bin"), std::ios::binary);
      f.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    }
    return ExtractInto(scratch, u"archive.bin");
  }
  std::string Read(const std::string& rel) { return scratch.read(u"dest\\" + Wide(rel)); }
  bool Exists(const std::string& rel) { return fs::exists(scratch.host(u"dest\\" + Wide(rel))); }
  // Widens each char by value, which is correct only for ASCII names.
  static std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

  ScratchDir scratch;
  RecordingUi ui;
};

TEST_F(ExtractStored, FilesAndFoldersRoundTrip) {
  // A 3 MiB pattern. The i >> 11 term changes every 2048 bytes, so the bytes do not repeat with a
  // short period; for example, i = 2048 gives 14336 + 1.
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); i++) big[i] = char(i * 7 + (i >> 11));
  int code = Extract(BuildArchive({
      {"docs", "", true},
      {"docs\\readme.txt", "hello"},
      {"empty", ""},
      {"deep\\a\\b\\c.bin", big},
      {"nothing", "", true},
  }));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Read("docs/readme.txt"), "hello");
  EXPECT_EQ(Read("deep/a/b/c.bin"), big);
  EXPECT_TRUE(Exists("empty"));
  EXPECT_TRUE(fs::is_directory(scratch.host(u"dest/nothing")));
  EXPECT_EQ(ui.errorCount, 0);
  auto t = fs::last_write_time(scratch.host(u"dest/docs/readme.txt"));
  auto t2 = fs::last_write_time(scratch.host(u"dest/empty"));
  EXPECT_EQ(t, t2);  // both carry the entry's time, not the time of extraction
}

TEST_F(ExtractStored, ReadOnlyAttributeIsRestoredAndAnExistingReadOnlyFileReplaced) {
  fs::create_directories(scratch.host(u"dest"));
  scratch.write(u"dest\\ro.txt", "old");
  // Removing write permission makes the existing file read-only, so extraction must still replace
  // it.
  fs::permissions(scratch.host(u"dest/ro.txt"), fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(Extract(BuildArchive({{"ro.txt", "new", false, 0, 0x21}})), 0);
  EXPECT_EQ(Read("ro.txt"), "new");
  auto perms = fs::status(scratch.host(u"dest/ro.txt")).permissions();
  // No owner write bit shows that attribute 0x21 restored read-only.
  EXPECT_EQ(perms & fs::perms::owner_write, fs::perms::none);
}

TEST_F(ExtractStored, TemporaryNamesAndOlderVersionsAreNotExtracted) {
  int code = Extract(BuildArchive({
      {"__VYK_tmp", "x"},
      {"keep.txt", "k"},
      {"old.txt", "o", false, fileflag::kOldVersion},
  }));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Exists("keep.txt"));
  EXPECT_FALSE(Exists("__VYK_tmp"));
  EXPECT_FALSE(Exists("old.txt"));
}

TEST_F(ExtractStored, NothingWrittenGivesCodeTen) {
  // The only entry has the lower-case prefix; the test above used upper case. Both are skipped, so
  // nothing is written.
  EXPECT_EQ(Extract(BuildArchive({{"__vyk_only", "x"}})), exitcode::kNoFiles);
}

TEST_F(ExtractStored, HostileNamesStayInsideTheDestination) {
  std::vector<Entry> entries;
  // The names use parent steps, a leading backslash, a drive, a UNC prefix, forward slashes and a
  // "..." segment.
  for (const char* n : {"..\\escape1", "a\\..\\..\\escape2", "\\escape3", "C:\\escape4",
                        "\\\\server\\share\\escape5", "..\\..\\..\\..\\tmp\\escape6",
                        "/escape7", "x/../../escape8", "...\\escape9"})
    entries.push_back({n, "bad"});
  (void)Extract(BuildArchive(entries));
  // Walks everything under scratch. Nothing may exist outside archive.bin and dest.
  for (auto& e : fs::recursive_directory_iterator(scratch.host(u""))) {
    auto rel = fs::relative(e.path(), scratch.host(u""));
    std::string s = rel.generic_string();
    EXPECT_TRUE(s == "archive.bin" || s.rfind("dest", 0) == 0) << s;
  }
  EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "escape6"));
  EXPECT_FALSE(fs::exists("/escape7"));
}

TEST_F(ExtractStored, CorruptDataReportsCrcAndRemovesTheFile) {
  auto archive = BuildArchive({{"a.txt", "0123456789"}, {"b.txt", "fine"}});
  // Flip a byte of the first entry's data.
  std::string needle = "0123456789";
  auto it = std::search(archive.begin(), archive.end(), needle.begin(), needle.end());
  ASSERT_NE(it, archive.end());
  *it ^= 0x40;
  EXPECT_EQ(Extract(archive), exitcode::kCrc);
  // The failed file is removed, yet the next entry is still extracted.
  EXPECT_FALSE(Exists("a.txt"));
  EXPECT_EQ(Read("b.txt"), "fine");
  EXPECT_TRUE(ui.logged(msg::kCrcFailed));
}

TEST_F(ExtractStored, DamagedHeadersAndTruncationNeitherCrashNorHang) {
  auto good = BuildArchive({{"a.txt", std::string(1000, 'a')}, {"b.txt", "b"}});
  // A flip may turn on encrypted headers: answer the password question.
  ui.passwords.assign(200, u"pw");
  // Every truncation length and every single-byte flip: the run must end, and never write
  // outside dest (checked by the other test); the codes must be among the documented ones
  // (9: a header cut inside its name leaves an empty name that cannot be created).
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    std::vector<u8> a(good.begin(), good.begin() + long(cut));
    int code = Extract(a);
    EXPECT_TRUE(code == 0 || code == 1 || code == 3 || code == 9 || code == 10) << cut << " " << code;
  }
  // Inverts each byte from offset 7 to 59 one at a time, each on a fresh copy of the good archive.
  for (size_t i = 7; i < 60 && i < good.size(); i++) {
    auto a = good;
    a[i] ^= 0xFF;
    int code = Extract(a);
    EXPECT_TRUE(code == 0 || code == 1 || code == 3 || code == 9 || code == 10)
        << "flip " << i << " code " << code;
  }
}

TEST_F(ExtractStored, TruncatedInsideDataReportsInstallationCorrupted) {
  auto good = BuildArchive({{"a.txt", std::string(1000, 'a')}});
  // Dropping the last 500 bytes removes the end block and part of a.txt's 1000 data bytes.
  std::vector<u8> cut(good.begin(), good.end() - 500);
  EXPECT_EQ(Extract(cut), exitcode::kCrc);
  EXPECT_TRUE(ui.logged(msg::kInstallationCorrupted));
  EXPECT_TRUE(ui.logged(msg::kCrcFailed));
  EXPECT_FALSE(Exists("a.txt"));
}

TEST_F(ExtractStored, FileWhereAFolderMustGoIsReplaced) {
  fs::create_directories(scratch.host(u"dest"));
  // A plain file occupies the path where the folder "sub" must go.
  scratch.write(u"dest\\sub", "i am a file");
  EXPECT_EQ(Extract(BuildArchive({{"sub", "", true}, {"sub\\x.txt", "x"}})), 0);
  EXPECT_EQ(Read("sub/x.txt"), "x");
}

}  // namespace
