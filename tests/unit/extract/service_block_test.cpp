// Service blocks after an entry: streams ("STM") and security descriptors ("ACL") applied
// to the entry just written. The same tests run natively (streams as extended attributes,
// descriptors skipped) and as a Windows program under Wine (streams as "host:name" files,
// descriptors set through the system).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/error_state.h"
#include "base/message_ids.h"
#include "extract/extractor.h"
#include "extract/security_block.h"
#include "fs/file_system.h"
#include "fs/find_file.h"
#include "platform/os.h"
#include "platform/security.h"
#include "platform/streams.h"
#include "support/descriptor_bytes.h"
#include "support/recording_ui.h"
#include "unit/extract/hand_archive.h"
#include "unit/fs/scratch_dir.h"

namespace fs = std::filesystem;
namespace db = descriptor_bytes;

namespace {

// Each test writes a hand-built archive into a scratch folder, extracts it into dest and checks
// the result through the platform's stream and security calls.
class ServiceBlocks : public testing::Test {
 protected:
  // Fills the CRC-32 table before any test builds an archive with Crc32Update.
  void SetUp() override { InitCrc32Table(); }

  int Extract(const std::vector<u8>& archive, bool restoreSecurity = true) {
    {
      std::ofstream f(scratch.host(u"archive.bin"), std::ios::binary);
      f.write(reinterpret_cast<const char*>(archive.data()), std::streamsize(archive.size()));
    }
    fs::create_directories(scratch.host(u"dest"));
    // Extraction writes relative to the current folder, which is dest for the length of this call.
    CurrentDirScope cd(scratch.host(u"dest"));
    ExtractOptions options;
    options.restoreSecurity = restoreSecurity;
    std::u16string name = scratch.path(u"archive.bin");
    options.archiveNames.add(nullptr, name.c_str());
    // Errors() is not owned by this fixture, so it is reset before each run; exitCode is read only
    // after the Extractor's scope has closed.
    Errors().reset();
    {
      Extractor x;
      x.runExtraction(options);
    }
    return Errors().exitCode;
  }

  std::u16string Host(const std::u16string& rel) const { return scratch.path(u"dest\\" + rel); }
  bool StreamOf(const std::u16string& rel, std::u16string_view stream, std::string& data) const {
    return os::ReadStream(nullptr, Host(rel).c_str(), stream, data);
  }
  bool HasStream(const std::u16string& rel, std::u16string_view stream) const {
    std::string unused;
    return StreamOf(rel, stream, unused);
  }
  // Fails the test when the entry is missing, and then returns a zeroed FindData.
  FindData Found(const std::u16string& rel) const {
    FindData fd{};
    EXPECT_TRUE(FindSingle(nullptr, Host(rel).c_str(), fd));
    return fd;
  }

  // Streams exist as files (Windows) or as user extended attributes where the file system
  // of the temporary folder keeps them.
  bool StreamsKept() const {
    // Where streams are files, nothing needs probing. Otherwise one byte is written as a stream on
    // a probe file. Success, or any failure other than not-supported, counts as streams being
    // kept.
    if (os::StreamsAreFiles()) return true;
    scratch.write(u"probe", "x");
    std::u16string probe = scratch.path(u"probe");
    const u8 byte = 1;
    return os::WriteStream(nullptr, probe.c_str(), u"probe", &byte, 1) ||
           os::LastError() != os::kErrorNotSupported;
  }

  ScratchDir scratch;
  RecordingUi ui;
};

// Wine keeps a stream as a file "host:name" beside its host, and a directory walk takes
// "a:name" (a one-character host) for a path on drive a:, so the scratch folder's removal
// would never end. Such streams are deleted by name before that.
class DeleteStreamAtEnd {
 public:
  explicit DeleteStreamAtEnd(std::u16string path) : path_(std::move(path)) {}
  // Errors are ignored. As a local in a test body, this is destroyed before the fixture's scratch
  // member, so the stream is gone before the folder is removed.
  ~DeleteStreamAtEnd() { (void)DeleteByName(nullptr, path_.c_str()); }
  DeleteStreamAtEnd(const DeleteStreamAtEnd&) = delete;
  DeleteStreamAtEnd& operator=(const DeleteStreamAtEnd&) = delete;

 private:
  std::u16string path_;
};

// Expands to an if around GTEST_SKIP, which returns from the test when the probe shows that no
// streams are kept.
#define REQUIRE_STREAMS()                                                                  \
  if (!StreamsKept())                                                                      \
  GTEST_SKIP() << "the temporary folder's file system keeps no user extended attributes"

TEST_F(ServiceBlocks, StreamOfASingleCharacterEntryGoesToThatEntry) {
  REQUIRE_STREAMS();
  // Without the ".\" prefix Windows takes "a:stm" for drive a:.
  auto archive = HandArchive().file({"a", "host"}).stream(u":stm", "stream data").finish();
  // Set up before Extract, so the a:stm file is deleted even when an assertion ends the test
  // early.
  DeleteStreamAtEnd cleanup(Host(u"a:stm"));
  EXPECT_EQ(Extract(archive), 0);
  EXPECT_EQ(ui.errorCount, 0);
  std::string data;
  // The stream is read by its name without the colon that the service data carries.
  ASSERT_TRUE(StreamOf(u"a", u"stm", data));
  EXPECT_EQ(data, "stream data");
  EXPECT_EQ(scratch.read(u"dest\\a"), "host");
}

TEST_F(ServiceBlocks, StreamsOfFilesAndFoldersInSubfolders) {
  REQUIRE_STREAMS();
  auto archive = HandArchive()
                     .folder("d")
                     .stream(u":on folder", "F")
                     .file({"d\\f.txt", "host"})
                     .stream(u":one", "1")
                     .stream(u":two", std::string(1000, 't'))
                     .finish();
  // Only the folder's stream needs this: "d" is one character, while "f.txt" is not taken for a
  // drive.
  DeleteStreamAtEnd cleanup(Host(u"d:on folder"));
  EXPECT_EQ(Extract(archive), 0);
  std::string data;
  EXPECT_TRUE(StreamOf(u"d", u"on folder", data) && data == "F") << data;
  EXPECT_TRUE(StreamOf(u"d\\f.txt", u"one", data) && data == "1") << data;
  EXPECT_TRUE(StreamOf(u"d\\f.txt", u"two", data) && data == std::string(1000, 't'));
  EXPECT_EQ(scratch.read(u"dest\\d\\f.txt"), "host");
}

TEST_F(ServiceBlocks, RejectedStreamNamesRecordCodeThreeAndLeaveTheHostAlone) {
  REQUIRE_STREAMS();
  struct Case {
    std::u16string serviceName;
    const char* why;
  };
  const Case cases[] = {
      {u"stm", "no leading colon"},
      {u"", "no name at all"},
      {u":", "empty stream name"},
      {u"::$DATA", "the host's own data"},
      {u":..", "nothing left after the unsafe prefix"},
      // "host.txt" is 8 units; the service data is 1 + the x's.
      {u":" + std::u16string(1017, u'x'), "host name plus service data reach 1026 units"},
      {u":" + std::u16string(1015, u'x'), "1024 units: too long for the file layer's names"},
  };
  // twin.txt has the same data and attributes but no stream. Equal attributes and raw times then
  // show that a rejected stream left the host as extraction set it.
  for (const Case& c : cases) {
    auto archive = HandArchive()
                       .file({"host.txt", "host", 0x21})
                       .stream(c.serviceName, "must not be written")
                       .file({"twin.txt", "host", 0x21})
                       .finish();
    // ui is shared across the cases, so its count is cleared each time.
    ui.errorCount = 0;
    // Each rejected name gives the CRC exit code but no message to the UI.
    EXPECT_EQ(Extract(archive), exitcode::kCrc) << c.why;
    EXPECT_EQ(ui.errorCount, 0) << c.why;
    EXPECT_EQ(scratch.read(u"dest\\host.txt"), "host") << c.why;
    EXPECT_FALSE(HasStream(u"host.txt", u"stm")) << c.why;
    FindData host = Found(u"host.txt"), twin = Found(u"twin.txt");
    EXPECT_EQ(host.attributes, twin.attributes) << c.why;
    EXPECT_EQ(host.rawModified, twin.rawModified) << c.why;
  }
}

TEST_F(ServiceBlocks, StreamOnAReadOnlyHostKeepsTheBitAndTheTimes) {
  REQUIRE_STREAMS();
  auto archive = HandArchive()
                     .file({"ro.txt", "host", 0x21})
                     .stream(u":stm", "on a read-only file")
                     .file({"twin.txt", "host", 0x21})
                     .finish();
  EXPECT_EQ(Extract(archive), 0);
  std::string data;
  ASSERT_TRUE(StreamOf(u"ro.txt", u"stm", data));
  EXPECT_EQ(data, "on a read-only file");
  // The host is read-only and got a stream after it was written; matching the twin shows that the
  // bit and the modified time both survived.
  FindData host = Found(u"ro.txt"), twin = Found(u"twin.txt");
  EXPECT_NE(host.attributes & kAttrReadOnly, 0u);
  EXPECT_EQ(host.attributes, twin.attributes);
  EXPECT_EQ(host.rawModified, twin.rawModified);
}

TEST_F(ServiceBlocks, BlocksAfterASkippedEntryAreIgnored) {
  REQUIRE_STREAMS();
  auto archive = HandArchive()
                     .file({"keep.txt", "k"})
                     .file({"__vyk_skipped", "s"})
                     .stream(u":s1", "no")
                     .acl({1, 2, 3})  // would record code 1 where descriptors are set
                     .finish();
  EXPECT_EQ(Extract(archive), 0);
  EXPECT_FALSE(HasStream(u"keep.txt", u"s1"));
  EXPECT_FALSE(HasStream(u"__vyk_skipped", u"s1"));
  EXPECT_EQ(ui.errorCount, 0);
}

TEST_F(ServiceBlocks, BlocksAfterAFailedEntryAreIgnored) {
  REQUIRE_STREAMS();
  auto archive = HandArchive()
                     .file({"keep.txt", "k"})
                     .file({"bad.txt", "corrupt", 0x20, 0, true})
                     .stream(u":s2", "no")
                     .finish();
  // bad.txt's data CRC is flipped, so it fails with the CRC code and is not left on disk. The
  // stream after it goes neither to it nor to the earlier keep.txt, and no create error appears.
  EXPECT_EQ(Extract(archive), exitcode::kCrc);
  EXPECT_TRUE(ui.logged(msg::kCrcFailed));
  EXPECT_FALSE(ui.logged(msg::kCannotCreate));
  EXPECT_FALSE(HasStream(u"keep.txt", u"s2"));
  EXPECT_FALSE(HasStream(u"bad.txt", u"s2"));
  EXPECT_FALSE(fs::exists(scratch.host(u"dest/bad.txt")));
}

TEST_F(ServiceBlocks, UnsafeStreamNamePrefixIsDropped) {
  REQUIRE_STREAMS();
  auto archive = HandArchive()
                     .file({"sub\\h.txt", "host"})
                     .stream(u":..\\..\\..\\evil", "inside")
                     .finish();
  EXPECT_EQ(Extract(archive), 0);
  std::string data;
  ASSERT_TRUE(StreamOf(u"sub\\h.txt", u"evil", data));
  EXPECT_EQ(data, "inside");
  // Under Wine the stream itself is the file "h.txt:evil" beside its host.
  for (auto& e : fs::recursive_directory_iterator(scratch.host(u""))) {
    std::string rel = fs::relative(e.path(), scratch.host(u"")).generic_string();
    if (rel.find("evil") != std::string::npos) {
      EXPECT_EQ(rel, "dest/sub/h.txt:evil");
    }
  }
}

TEST_F(ServiceBlocks, StreamNameWithASeparatorIsNotCreated) {
  REQUIRE_STREAMS();
  auto archive = HandArchive().file({"h.txt", "host"}).stream(u":a\\b", "x").finish();
  // A backslash inside the stream name makes creation fail with the create code and a message,
  // while the host keeps its data.
  EXPECT_EQ(Extract(archive), exitcode::kCreate);
  EXPECT_TRUE(ui.logged(msg::kCannotCreate));
  EXPECT_EQ(scratch.read(u"dest\\h.txt"), "host");
  // No entry named with ":a" may exist anywhere, so no partial stream was left behind.
  for (auto& e : fs::recursive_directory_iterator(scratch.host(u"")))
    EXPECT_EQ(e.path().filename().string().find(":a"), std::string::npos) << e.path().string();
}

TEST_F(ServiceBlocks, CorruptStreamDataLeavesNoStream) {
  REQUIRE_STREAMS();
  auto archive =
      HandArchive().file({"h.txt", "host"}).stream(u":stm", "damaged", true).finish();
  EXPECT_EQ(Extract(archive), exitcode::kCrc);
  EXPECT_FALSE(HasStream(u"h.txt", u"stm"));
  EXPECT_EQ(scratch.read(u"dest\\h.txt"), "host");
}

TEST_F(ServiceBlocks, StreamTooLargeForAnAttributeIsReportedWhereStreamsAreAttributes) {
  REQUIRE_STREAMS();
  if (os::StreamsAreFiles()) GTEST_SKIP() << "streams are files here: no size limit";
  // One byte past the platform's largest attribute size.
  std::string big(size_t(os::MaxStreamSize()) + 1, 'b');
  auto archive = HandArchive().file({"h.txt", "host"}).stream(u":big", big).finish();
  EXPECT_EQ(Extract(archive), exitcode::kCreate);
  EXPECT_TRUE(ui.logged(msg::kCannotCreate));
  EXPECT_FALSE(HasStream(u"h.txt", u"big"));
}

// Wine keeps no descriptors of its own: it turns the access list into the host file's mode
// bits and reads them back as a list. Granting everyone write access shows either way.
TEST_F(ServiceBlocks, DescriptorAfterAFolderEntryAppliesToTheFolder) {
  // The descriptor block follows d, so only d gets it; e has none and serves as the baseline.
  auto archive = HandArchive().folder("d").acl(db::AllowOne()).folder("e").finish();
  EXPECT_EQ(Extract(archive), 0);
  EXPECT_TRUE(fs::is_directory(scratch.host(u"dest/d")));
  // Without file security the descriptor is skipped and no code is recorded, so only the folder's
  // existence is checked.
  if (!os::HasFileSecurity()) return;  // skipped without a code
  std::vector<u8> d, e;
  ASSERT_TRUE(os::GetFileSecurityOf(Host(u"d").c_str(), d));
  ASSERT_TRUE(os::GetFileSecurityOf(Host(u"e").c_str(), e));
  EXPECT_TRUE(db::Allows(d, db::EveryoneSid(), db::kWriteData));
  EXPECT_FALSE(db::Allows(e, db::EveryoneSid(), db::kWriteData));
}

TEST_F(ServiceBlocks, DescriptorsAreLeftAloneWhenSecurityIsNotRestored) {
  auto archive = HandArchive().folder("d").acl(db::AllowOne()).finish();
  EXPECT_EQ(Extract(archive, false), 0);
  if (!os::HasFileSecurity()) return;
  std::vector<u8> d;
  ASSERT_TRUE(os::GetFileSecurityOf(Host(u"d").c_str(), d));
  EXPECT_FALSE(db::Allows(d, db::EveryoneSid(), db::kWriteData));
}

TEST_F(ServiceBlocks, UnusableDescriptorsRecordCodeOneWithoutAMessage) {
  std::vector<u8> truncated = db::AllowOne();
  truncated.resize(60);  // the access list runs past the end
  auto archive = HandArchive()
                     .file({"f.txt", "x"})
                     .acl(truncated)
                     .acl({})
                     .file({"g.txt", "y"})
                     .finish();
  // A truncated descriptor and an empty one give the warning code only where descriptors are set;
  // in both cases nothing reaches the UI, and g.txt after them is still extracted.
  int expected = os::HasFileSecurity() ? exitcode::kWarning : 0;
  EXPECT_EQ(Extract(archive), expected);
  EXPECT_EQ(ui.errorCount, 0);
  EXPECT_EQ(scratch.read(u"dest\\g.txt"), "y");
}

TEST_F(ServiceBlocks, PrivilegesAreEnabledOnceWhereDescriptorsExist) {
  bool first = enablePrivileges();
  // A second call must give the same answer as the first; where there is no file security, that
  // answer is false.
  EXPECT_EQ(enablePrivileges(), first);
  if (!os::HasFileSecurity()) {
    EXPECT_FALSE(first);
  }
}

}  // namespace
