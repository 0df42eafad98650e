// A script host that writes down every call as one short line ("title:x", "setup:cmd" ...),
// and the isolation every test that may reach the remembered destinations needs.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "installer/script_host.h"
#include "installer/script_settings.h"
#include "platform/environment.h"
#include "platform/settings_store.h"

class RecordingHost : public ScriptHost {
 public:
  bool fromCommandLine = false;
  std::vector<std::u16string> calls;

  bool destinationFromCommandLine() const override { return fromCommandLine; }
  void setTitle(std::u16string_view caption) override { add(u"title:", caption); }
  void setDestinationBox(std::u16string_view text, std::u16string_view defaultPath) override {
    add(u"box:", std::u16string(text) + u"|" + std::u16string(defaultPath));
  }
  void setLicenseCaption(std::u16string_view caption) override { add(u"license:", caption); }
  void tempModeQuestion(std::u16string_view value, const ScriptFields& fields) override {
    add(u"temp:", std::u16string(value) + u"|" + Join(fields));
  }
  void runPresetup(std::u16string_view command) override { add(u"presetup:", command); }
  void deleteMatching(std::u16string_view mask) override { add(u"delete:", mask); }
  void createShortcut(const ScriptFields& fields) override { add(u"shortcut:", Join(fields)); }
  void runSetup(std::u16string_view command) override { add(u"setup:", command); }

  static std::u16string Join(const ScriptFields& fields) {
    std::u16string out;
    for (size_t i = 0; i < fields.size(); i++) out += (i ? u"|" : u"") + fields[i];
    return out;
  }

 private:
  void add(std::u16string_view what, std::u16string_view text) {
    calls.push_back(std::u16string(what) + std::u16string(text));
  }
};

// Fresh settings, and the remembered destinations moved to a store of the test's own: a
// config folder in the temporary folder (POSIX) and a test key (Windows), removed at the end.
class ScriptTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetScriptSettings();
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("tovu_script_" + std::to_string(std::filesystem::file_time_type::clock::now()
                                                .time_since_epoch()
                                                .count()) +
            "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    std::u16string core = dir_.u16string();
    for (auto& c : core)
      if (c == u'/') c = u'\\';
    ASSERT_TRUE(os::SetEnvironmentValue(u"XDG_CONFIG_HOME", core));
    os::SetStoreNameForTesting(u"Tovu Test Store");
    ASSERT_TRUE(os::RemoveStoreForTesting());
  }
  void TearDown() override {
    EXPECT_TRUE(os::RemoveStoreForTesting());
    os::SetStoreNameForTesting(u"");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ResetScriptSettings();
  }
  const std::filesystem::path& configDir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};
