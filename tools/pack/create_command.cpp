// tovu-pack create: options to BuildOptions, then the builder.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "cli.h"
#include "commands.h"
#include "pack/archive_builder.h"
#include "pack/entry_time.h"
#include "pack/message_block.h"
#include "pack/service_blocks.h"
#include "pack/whole_file.h"
#include "platform/process.h"
#include "progress_bar.h"
#include "stub_locator.h"

namespace {

// Stubs are small programs; a larger file is a mistake (and could not precede an archive
// that the installer finds).
constexpr u64 kMaxStubSize = 1 << 20;
// Upper bound given to ReadWholeFile for the `--script` file: 16 << 20 bytes, 16 MiB.
constexpr u64 kMaxScriptSize = 16 << 20;
// A message file larger than this could not fit the block in UTF-16 anyway.
constexpr u64 kMaxMessagesFileSize = 4 << 20;
// Streams are read whole, here and by the installer on systems that keep them in memory.
constexpr u64 kMaxStreamFileSize = 256 << 20;
// Upper bound for each `--security` descriptor file: 64 << 10 bytes, 64 KiB.
constexpr u64 kMaxDescriptorFileSize = 64 << 10;

// The test hook TOVU_FIXED_SALT: 16 hex digits make every salt the same, so encrypted
// archives come out byte for byte the same.
bool FixedSaltFromEnvironment(SaltSource& salts, bool& used) {
  // Reset first so that every early return leaves `used` false.
  used = false;
  const char* text = std::getenv("TOVU_FIXED_SALT");
  // An unset or empty variable is not an error: the function returns true, `used` stays false and
  // `salts` is left alone.
  if (text == nullptr || *text == 0) return true;
  u8 salt[kSaltSize];
  // Reads exactly 2 * kSaltSize characters. A string that is too short hits its NUL terminator,
  // which is not a hex digit, so the function returns false without reading past the end.
  for (size_t i = 0; i < 2 * kSaltSize; i++) {
    char c = text[i];
    int v = c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : -1;
    if (v < 0) return false;
    // An even index writes the high nibble, which also clears whatever the byte held before. An
    // odd index ORs in the low nibble. For example, "3f" gives 0x30 at i=0, then 0x3f at i=1.
    salt[i / 2] = u8((i % 2) ? (salt[i / 2] | v) : (v << 4));
  }
  // A string that is too long is rejected: the character after the last digit must be the
  // terminator.
  if (text[2 * kSaltSize] != 0) return false;
  salts.setFixed(salt);
  used = true;
  return true;
}

// For each class (owner, group, others) that can read the file, adds execute permission, so 0644
// becomes 0755. If status fails, the file is left as it is; an error from `permissions` is
// ignored.
void MakeExecutable(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::perms p = fs::status(path, ec).permissions();
  if (ec) return;
  fs::perms add = fs::perms::none;
  if ((p & fs::perms::owner_read) != fs::perms::none) add |= fs::perms::owner_exec;
  if ((p & fs::perms::group_read) != fs::perms::none) add |= fs::perms::group_exec;
  if ((p & fs::perms::others_read) != fs::perms::none) add |= fs::perms::others_exec;
  fs::permissions(path, add, fs::perm_options::add, ec);
}

}  // namespace

int RunCreate(int argc, char** argv, int first) {
  BuildOptions options;
  // Starts with the automatic filters; `--filters` replaces them.
  options.filters = AutomaticFilters();
  std::string output, sfx, stubPath, scriptPath, volumeNames, messagesPath;
  std::vector<std::string> paths;
  PasswordChoice passwordChoice;
  bool volumeSizeGiven = false;
  std::vector<StreamOption> streams;
  std::vector<SecurityOption> descriptors;

  ArgReader args(argc, argv, first);
  bool optionsEnded = false;
  while (!args.done()) {
    std::string value;
    bool missing = false;
    std::string_view arg = args.peek();
    // Treats as a path anything after "--", an empty argument, an argument that does not start
    // with '-', and a lone "-".
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      paths.emplace_back(args.take());
      continue;
    }
    if (arg == "--") {
      args.take();
      optionsEnded = true;
      continue;
    }
    if (IsHelp(arg)) {
      PrintUsage();
      return 0;
    }
    // The chain stops at the first matching option, which fills its string. `missing` reports a
    // matching option that has no value.
    if (args.option("-o", output, missing) || args.option("--output", output, missing) ||
        args.option("--sfx", sfx, missing) || args.option("--stub", stubPath, missing) ||
        args.option("--script", scriptPath, missing) ||
        args.option("--messages", messagesPath, missing) ||
        args.option("--volume-names", volumeNames, missing)) {
      if (missing) return UsageError(std::string(arg) + " needs a value");
      continue;
    }
    if (args.option("--level", value, missing)) {
      if (missing || value.size() != 1 || value[0] < '0' || value[0] > '5')
        return UsageError("--level takes 0 to 5");
      options.level = value[0] - '0';
      continue;
    }
    // The shorthand "-0" to "-5" sets the same level as `--level`.
    if (arg.size() == 2 && arg[1] >= '0' && arg[1] <= '5') {
      options.level = arg[1] - '0';
      args.take();
      continue;
    }
    if (args.option("--volume-size", value, missing)) {
      if (missing || !ParseSize(value, options.volumeSize))
        return UsageError("--volume-size takes a size such as 1440K, 100M or 4G");
      volumeSizeGiven = true;
      continue;
    }
    if (args.option("--password-file", value, missing)) {
      if (missing) return UsageError("--password-file needs a file");
      passwordChoice.file = value;
      continue;
    }
    if (arg == "--password") {
      passwordChoice.prompt = true;
      args.take();
      continue;
    }
    // Rejects `--password=VALUE` with its own message, rather than reporting it as an unknown
    // option.
    if (arg.substr(0, 11) == "--password=") {
      return UsageError("--password takes no value: it asks for the password (or use "
                        "--password-file); a password on the command line shows in process lists");
    }
    if (arg == "--solid") {
      options.solid = true;
      args.take();
      continue;
    }
    if (arg == "--encrypt-headers") {
      options.encryptHeaders = true;
      args.take();
      continue;
    }
    // A bare "--ppm" passes an empty view to ParsePpmOption. "--ppm=8:64" passes "8:64", since
    // "--ppm=" is six characters.
    if (arg == "--ppm" || arg.substr(0, 6) == "--ppm=") {
      std::string_view ppmValue = arg.size() > 6 ? arg.substr(6) : std::string_view();
      if (!ParsePpmOption(ppmValue, options.ppm))
        return UsageError("--ppm takes ORDER (2 to 64) and optionally :MB (1 to 256), e.g. --ppm=8:64");
      options.usePpm = true;
      args.take();
      continue;
    }
    if (args.option("--filters", value, missing)) {
      if (missing || !ParseFilterOption(value, options.filters))
        return UsageError("--filters takes auto, none or a list of x86, x86jump, ia64, delta, "
                          "rgb, audio, upper");
      continue;
    }
    if (args.option("--stream", value, missing)) {
      StreamOption stream;
      if (missing || !ParseStreamOption(value, stream))
        return UsageError("--stream takes ENTRY:NAME=FILE (NAME without '\\', '/' or ':')");
      streams.push_back(std::move(stream));
      continue;
    }
    if (args.option("--security", value, missing)) {
      SecurityOption descriptor;
      if (missing || !ParseSecurityOption(value, descriptor))
        return UsageError("--security takes ENTRY=FILE");
      descriptors.push_back(std::move(descriptor));
      continue;
    }
    return UsageError("unknown option " + std::string(arg));
  }

  // These checks run after all arguments are read, so the order in which the options were given
  // does not matter.
  if (output.empty()) return UsageError("create needs -o OUT");
  if (paths.empty()) return UsageError("create needs at least one PATH to pack");
  if (!sfx.empty() && !stubPath.empty()) return UsageError("--sfx and --stub exclude each other");
  if (!sfx.empty() && sfx != "windows" && sfx != "linux")
    return UsageError("--sfx takes windows or linux");
  if (passwordChoice.count() > 1) return UsageError("give one of --password and --password-file");
  if (options.encryptHeaders && passwordChoice.count() == 0)
    return UsageError("--encrypt-headers needs --password or --password-file");
  if (!volumeNames.empty() && volumeNames != "old" && volumeNames != "new")
    return UsageError("--volume-names takes old or new");
  if (!volumeNames.empty() && !volumeSizeGiven)
    return UsageError("--volume-names needs --volume-size");
  // Without `--volume-names`, `newVolumeNames` is false.
  options.newVolumeNames = volumeNames == "new";
  if (!messagesPath.empty() && sfx.empty() && stubPath.empty())
    return UsageError("--messages needs --sfx or --stub: the messages go into the installer");

  PackLog log;
  PrintToStderr(log);

  // A value that ParseSourceDateEpoch rejects stops the command before any input file is read.
  const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
  if (!ParseSourceDateEpoch(epoch, options.timeLimit)) {
    log.error(std::string("SOURCE_DATE_EPOCH is not a number of seconds: ") + epoch);
    return log.exitCode();
  }

  std::string error;
  // `--sfx` turns into a stub path through FindStub. The checks above ensure that `--stub` was not
  // also given.
  if (!sfx.empty()) {
    stubPath = FindStub(sfx, error);
    if (stubPath.empty()) {
      log.error(error);
      return log.exitCode();
    }
  }
  // The stub's bytes become `options.carrier`. An empty carrier means a plain archive, which is
  // also why `MakeExecutable` runs only for installers.
  if (!stubPath.empty() && !ReadWholeFile(stubPath, kMaxStubSize, options.carrier, error)) {
    log.report(exitcode::kOpen, error);
    return log.exitCode();
  }
  // The message block is appended to the carrier after the stub has been read, which is why
  // `--messages` requires `--sfx` or `--stub`.
  if (!messagesPath.empty()) {
    std::vector<u8> messages, block;
    if (!ReadWholeFile(messagesPath, kMaxMessagesFileSize, messages, error)) {
      log.report(exitcode::kOpen, error);
      return log.exitCode();
    }
    // Views the file's bytes as text without copying them; `messages` outlives `text`.
    std::string_view text(reinterpret_cast<const char*>(messages.data()), messages.size());
    if (!BuildMessageBlock(text, messagesPath, block, log)) return log.exitCode();
    if (!AppendMessageBlock(options.carrier, block, error)) {
      log.error(error);
      return log.exitCode();
    }
  }
  if (!scriptPath.empty()) {
    std::vector<u8> script;
    if (!ReadWholeFile(scriptPath, kMaxScriptSize, script, error)) {
      log.report(exitcode::kOpen, error);
      return log.exitCode();
    }
    options.script.emplace(script.begin(), script.end());
  }

  // Streams go first: a descriptor applied before them could deny writing them.
  for (StreamOption& stream : streams) {
    // `emplace_back` returns the new element, which is filled in place. Stream extras keep the
    // default `kind`.
    EntryExtra& extra = options.extras.emplace_back();
    extra.entry = stream.entry;
    extra.streamName = stream.name;
    if (!ReadWholeFile(stream.dataFile, kMaxStreamFileSize, extra.data, error)) {
      log.report(exitcode::kOpen, error);
      return log.exitCode();
    }
  }
  for (SecurityOption& descriptor : descriptors) {
    EntryExtra& extra = options.extras.emplace_back();
    extra.kind = EntryExtra::Kind::kSecurity;
    extra.entry = descriptor.entry;
    if (!ReadWholeFile(descriptor.descriptorFile, kMaxDescriptorFileSize, extra.data, error)) {
      log.report(exitcode::kOpen, error);
      return log.exitCode();
    }
  }

  // `options.salts` points at this local, so it must stay alive until `builder.write` returns.
  SaltSource salts;
  bool fixedSalt = false;
  if (!FixedSaltFromEnvironment(salts, fixedSalt)) {
    log.error("TOVU_FIXED_SALT must be 16 hex digits");
    return log.exitCode();
  }
  options.salts = &salts;
  // `options.password` is only a view into `password`, which must outlive the builder.
  PasswordText password;
  if (passwordChoice.count() > 0) {
    // A failure here returns kFatal directly instead of taking the code from the log.
    if (!ObtainPassword(passwordChoice, true, password)) return exitcode::kFatal;
    options.password = password.view();
    if (fixedSalt) std::fputs("tovu-pack: TOVU_FIXED_SALT is set: every salt is the same\n", stderr);
  }

  ProgressBar bar(os::StderrIsTerminal());
  // The lambda holds `bar` by reference; `bar` is declared before the builder and outlives it.
  options.progress = [&bar](u64 done, u64 total) { bar.update(done, total); };

  ArchiveBuilder builder(options, log);
  // Stops at the first path the builder rejects; nothing is written in that case.
  for (const std::string& path : paths)
    if (!builder.addPath(path)) return log.exitCode();
  bool ok = builder.write(output);
  // Clears the bar line whether `write` succeeded or not.
  bar.finish();
  // If `write` fails without the log recording a code, kFatal keeps the exit status nonzero.
  if (!ok) return log.exitCode() ? log.exitCode() : exitcode::kFatal;
  if (!options.carrier.empty()) MakeExecutable(output);
  return log.exitCode();
}
