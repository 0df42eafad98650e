// Streams and security descriptors written by the packer's service-block builders and
// applied by the extractor to the entry before them. Natively a stream is a user extended
// attribute and a descriptor is skipped without a code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/error_state.h"
#include "crypt/crc32.h"
#include "extract/extractor.h"
#include "fs/file_system.h"
#include "fs/find_file.h"
#include "pack/service_blocks.h"
#include "platform/os.h"
#include "platform/streams.h"
#include "support/descriptor_bytes.h"
#include "support/recording_ui.h"
#include "unit/fs/scratch_dir.h"
#include "unit/roundtrip/extract_into.h"

namespace fs = std::filesystem;

namespace {

// A view over the bytes of `s` with no copy, valid while the caller's string lives.
std::span<const u8> Bytes(std::string_view s) {
  return {reinterpret_cast<const u8*>(s.data()), s.size()};
}

// One block of the archive under test: an entry, or a service block after it.
struct Item {
  // A kStream name is written through WriteStreamBlock, while kRawStream bypasses it. kAcl ignores
  // name and data.
  enum Kind { kFile, kFolder, kStream, kRawStream, kAcl } kind;
  std::string name;             // entry name, or stream name (UTF-8 ASCII here)
  std::string data;             // content
  u32 attributes = 0x20;
};

// Writes the blocks in list order, so each service block follows the entry it applies to.
std::vector<u8> Pack(const std::vector<Item>& items) {
  std::vector<u8> out;
  VectorSink sink(out);
  BlockWriter w(sink);
  w.writeSignature();
  EXPECT_TRUE(w.writeMainBlock({}));
  for (const Item& it : items) {
    switch (it.kind) {
      case Item::kFile:
      case Item::kFolder: {
        FileBlock b = StoredFileBlock(it.name, Bytes(it.data));
        // A fixed time, so the timestamps of a host and its twin can be compared.
        b.dosTime = 0x5A8C6000;
        b.attributes = it.attributes;
        if (it.kind == Item::kFolder) {
          b.flags |= fileflag::kDirectoryMask;
          b.attributes = 0x10;
        }
        EXPECT_TRUE(w.writeFileBlock(b, Bytes(it.data)));
        break;
      }
      case Item::kStream:
        EXPECT_TRUE(WriteStreamBlock(w, std::u16string(it.name.begin(), it.name.end()),
                                     Bytes(it.data)));
        break;
      case Item::kRawStream: {  // service data exactly as given, no ':' added
        std::vector<u8> serviceData;
        // The name goes out as two bytes per ASCII character: the character, then a zero.
        for (char c : it.name) serviceData.insert(serviceData.end(), {u8(c), 0});
        EXPECT_TRUE(w.writeFileBlock(ServiceBlock("STM", Bytes(it.data), serviceData),
                                     Bytes(it.data)));
        break;
      }
      case Item::kAcl:
        // Always the same descriptor, whatever the item holds.
        EXPECT_TRUE(WriteSecurityBlock(w, descriptor_bytes::AllowOne()));
        break;
    }
  }
  EXPECT_TRUE(w.writeEndBlock({}));
  return out;
}

class ServiceBlocksRoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    InitCrc32Table();
    if (!KeepsStreams(scratch))
      GTEST_SKIP() << "the temporary folder's file system keeps no user extended attributes";
  }

  int Extract(const std::vector<Item>& items) {
    std::vector<u8> archive = Pack(items);
    scratch.write(u"archive.bin", std::string(archive.begin(), archive.end()));
    return ExtractInto(scratch, u"archive.bin");
  }
  std::string Stream(const std::u16string& host, std::u16string_view name) {
    return ExtractedStream(scratch, host, name);
  }
  // Looks up dest\rel. The expectation fails when the entry is missing.
  FindData Found(const std::u16string& rel) {
    FindData fd{};
    std::u16string path = scratch.path(u"dest\\" + rel);
    EXPECT_TRUE(FindSingle(nullptr, path.c_str(), fd));
    return fd;
  }

  ScratchDir scratch;
  RecordingUi ui;
};

TEST_F(ServiceBlocksRoundTrip, StreamOfTheSingleCharacterFileA) {
  // A one-character host name.
  EXPECT_EQ(Extract({{Item::kFile, "a", "host"}, {Item::kStream, "Zone.Identifier", "zone 3"}}), 0);
  EXPECT_EQ(Stream(u"a", u"Zone.Identifier"), "zone 3");
  EXPECT_EQ(scratch.read(u"dest\\a"), "host");
}

TEST_F(ServiceBlocksRoundTrip, StreamNameWithoutColonGivesCodeThreeAndNoStream) {
  // The stream block without a colon gives code kCrc and no stream. The host keeps its content and
  // the same modification time as its twin, and the ui shows no error.
  EXPECT_EQ(Extract({{Item::kFile, "h.txt", "host"},
                     {Item::kRawStream, "stm", "no"},
                     {Item::kFile, "twin.txt", "host"}}),
            exitcode::kCrc);
  EXPECT_EQ(Stream(u"h.txt", u"stm"), "<none>");
  EXPECT_EQ(scratch.read(u"dest\\h.txt"), "host");
  EXPECT_EQ(Found(u"h.txt").rawModified, Found(u"twin.txt").rawModified);
  EXPECT_EQ(ui.errorCount, 0);
}

TEST_F(ServiceBlocksRoundTrip, StreamOnAReadOnlyHost) {
  // The stream is still written on a read-only host, which keeps its read-only bit and its entry
  // time.
  EXPECT_EQ(Extract({{Item::kFile, "ro.txt", "host", 0x21},
                     {Item::kStream, "s", "data"},
                     {Item::kFile, "twin.txt", "host", 0x21}}),
            0);
  EXPECT_EQ(Stream(u"ro.txt", u"s"), "data");
  FindData host = Found(u"ro.txt"), twin = Found(u"twin.txt");
  EXPECT_NE(host.attributes & kAttrReadOnly, 0u);
  EXPECT_EQ(host.rawModified, twin.rawModified);
}

TEST_F(ServiceBlocksRoundTrip, DescriptorAfterAFolderIsSkippedWithoutACode) {
  // The descriptor after a folder is skipped without a code, and the stream after it still reaches
  // the folder.
  EXPECT_EQ(Extract({{Item::kFolder, "d"}, {Item::kAcl}, {Item::kStream, "s", "on d"}}), 0);
  EXPECT_TRUE(fs::is_directory(scratch.host(u"dest/d")));
  EXPECT_EQ(Stream(u"d", u"s"), "on d");  // the block after the descriptor still applies
}

TEST_F(ServiceBlocksRoundTrip, BlocksAfterASkippedEntryAreIgnored) {
  // __VYK_temp is not extracted, and its stream and descriptor are ignored rather than applied to
  // keep.txt.
  EXPECT_EQ(Extract({{Item::kFile, "keep.txt", "k"},
                     {Item::kFile, "__VYK_temp", "t"},
                     {Item::kStream, "s", "no"},
                     {Item::kAcl}}),
            0);
  EXPECT_EQ(Stream(u"keep.txt", u"s"), "<none>");
  EXPECT_FALSE(fs::exists(scratch.host(u"dest/__VYK_temp")));
}

}  // namespace
