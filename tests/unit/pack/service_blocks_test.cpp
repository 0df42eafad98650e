// The packer's stream and security blocks, read back by the archive reader, and the
// command-line forms that name them.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "archive/archive.h"
#include "crypt/crc32.h"
#include "extract/service_data.h"
#include "pack/service_blocks.h"
#include "support/descriptor_bytes.h"
#include "support/recording_ui.h"
#include "unit/fs/scratch_dir.h"

namespace {

// A view over the string's characters, without a terminator; the string must outlive the view.
std::span<const u8> Bytes(std::string_view s) {
  return {reinterpret_cast<const u8*>(s.data()), s.size()};
}

class ServiceBlocksPack : public testing::Test {
 protected:
  // Prepares the CRC table before any block is written or read.
  void SetUp() override { InitCrc32Table(); }

  // Writes main block, the blocks `add` writes, end block; opens it for reading.
  template <class F>
  void Build(F add) {
    std::vector<u8> out;
    VectorSink sink(out);
    BlockWriter w(sink);
    w.writeSignature();
    ASSERT_TRUE(w.writeMainBlock({}));
    add(w);
    ASSERT_TRUE(w.writeEndBlock({}));
    scratch.write(u"a.bin", std::string(out.begin(), out.end()));
    std::u16string name = scratch.path(u"a.bin");
    ASSERT_TRUE(archive.openCarrier(nullptr, name.c_str()));
    ASSERT_TRUE(archive.locateArchive(false));
  }

  ScratchDir scratch;
  RecordingUi ui;
  Archive archive;
};

TEST_F(ServiceBlocksPack, StreamBlockCarriesNameAndContent) {
  Build([](BlockWriter& w) {
    EXPECT_TRUE(WriteStreamBlock(w, u"Zone.Identifier", Bytes("[ZoneTransfer]")));
    EXPECT_TRUE(WriteStreamBlock(w, u"\u00e9t\u00e9", Bytes("")));
  });
  ASSERT_NE(archive.readBlock(), 0u);
  FileHeader& h = archive.serviceHeader();
  EXPECT_STREQ(h.name, "STM");
  // The stored name is ':' followed by the stream name in UTF-16LE, two bytes per unit.
  std::u16string expected = u":Zone.Identifier";
  ASSERT_EQ(h.serviceData.size(), expected.size() * 2);
  for (size_t i = 0; i < expected.size(); i++)
    EXPECT_EQ(char16_t(h.serviceData[2 * i] | (h.serviceData[2 * i + 1] << 8)), expected[i]);
  DynArray<u8> content;
  ASSERT_TRUE(loadServiceData(archive, &content, nullptr));
  EXPECT_EQ(std::string(content.begin(), content.end()), "[ZoneTransfer]");
  archive.skipToNextBlock();
  ASSERT_NE(archive.readBlock(), 0u);
  // ":été" is 4 units, or 8 bytes. Byte 2 is the low byte of 'é', which is 0xE9.
  EXPECT_EQ(archive.serviceHeader().serviceData.size(), 8u);
  EXPECT_EQ(archive.serviceHeader().serviceData[2], 0xE9);
  EXPECT_TRUE(loadServiceData(archive, &content, nullptr));
  EXPECT_EQ(content.size(), 0u);
}

TEST_F(ServiceBlocksPack, SecurityBlockCarriesTheDescriptor) {
  std::vector<u8> sd = descriptor_bytes::AllowOne();
  Build([&](BlockWriter& w) { EXPECT_TRUE(WriteSecurityBlock(w, sd)); });
  ASSERT_NE(archive.readBlock(), 0u);
  EXPECT_STREQ(archive.serviceHeader().name, "ACL");
  // A security block carries no service data. The descriptor is the block's content.
  EXPECT_EQ(archive.serviceHeader().serviceData.size(), 0u);
  DynArray<u8> content;
  ASSERT_TRUE(loadServiceData(archive, &content, nullptr));
  EXPECT_EQ(std::vector<u8>(content.begin(), content.end()), sd);
}

TEST(ServiceBlocksPackRules, InvalidInputsAreRefused) {
  FileBlock b;
  // Refused names: empty, containing ':', '\\', '/' or NUL, or longer than 255 units. Exactly 255
  // units is accepted.
  for (std::u16string bad : {std::u16string(), std::u16string(u"a:b"), std::u16string(u"a\\b"),
                             std::u16string(u"a/b"), std::u16string(u"a\0b", 3),
                             std::u16string(256, u'x')})
    EXPECT_FALSE(MakeStreamBlock(bad, {}, b)) << bad.size();
  EXPECT_TRUE(MakeStreamBlock(std::u16string(255, u'x'), {}, b));
  std::vector<u8> sd = descriptor_bytes::AllowOne();
  // A descriptor missing its last byte is refused, and so is an empty one.
  sd.pop_back();
  EXPECT_FALSE(MakeSecurityBlock(sd, b));
  EXPECT_FALSE(MakeSecurityBlock({}, b));
}

TEST(ServiceBlocksPackRules, CommandLineForms) {
  struct Case {
    const char* text;
    bool ok;
    const char* entry;
    std::u16string name;
    const char* file;
  };
  // The cases show the rules. The text splits at the first '=', so the file name may contain ':'
  // and '='. The entry and the stream name split at the last ':' before it. The name is decoded
  // from UTF-8, and invalid UTF-8, a backslash or an empty part is refused.
  const Case streams[] = {
      {"docs\\a.txt:Zone.Identifier=zone.txt", true, "docs\\a.txt", u"Zone.Identifier", "zone.txt"},
      {"a:s=C:\\data\\x=y.bin", true, "a", u"s", "C:\\data\\x=y.bin"},
      {"a:b:s=f", true, "a:b", u"s", "f"},
      {"a:\xc3\xa9t\xc3\xa9=f", true, "a", u"\u00e9t\u00e9", "f"},
      {"a:s", false, "", u"", ""},
      {"a=f", false, "", u"", ""},
      {":s=f", false, "", u"", ""},
      {"a:=f", false, "", u"", ""},
      {"a:s=", false, "", u"", ""},
      {"a:b\\c=f", false, "", u"", ""},
      {"a:\xff=f", false, "", u"", ""},
  };
  for (const Case& c : streams) {
    StreamOption o;
    ASSERT_EQ(ParseStreamOption(c.text, o), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(o.entry, c.entry);
    EXPECT_EQ(o.name, c.name);
    EXPECT_EQ(o.dataFile, c.file);
  }
  SecurityOption s;
  ASSERT_TRUE(ParseSecurityOption("bin\\tool.exe=tool.sd", s));
  EXPECT_EQ(s.entry, "bin\\tool.exe");
  EXPECT_EQ(s.descriptorFile, "tool.sd");
  // The form is entry=file, with both parts non-empty.
  for (const char* bad : {"x", "=f", "x="}) EXPECT_FALSE(ParseSecurityOption(bad, s)) << bad;
}

}  // namespace
