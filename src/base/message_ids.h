// Numbers of the string-table texts that the core reports; the texts live in the catalogue.
#pragma once

namespace msg {
// The values are keys into the string catalogue, listed out of numeric order, so changing one
// shows a different text. reportMemoryError uses kNotEnoughMemory, and checkLongPath uses
// kPathTooLong with its "260" placeholder.
constexpr int kProcessing = 101, kSkipping = 102, kInstallationCorrupted = 103,
              kFileCorrupted = 104, kNotEnoughMemory = 107, kUnknownMethod = 108,
              kCannotOpen = 109, kCannotCreate = 110, kCannotCreateFolder = 111,
              kEncryptedCrcFailed = 112, kCrcFailed = 113, kPackedCrcFailed = 114,
              kWrongPassword = 115, kWriteError = 116, kReadError = 117, kCloseError = 118,
              kVolumeAbsent = 119, kInstallerCorrupted = 120, kExtractingFrom = 121,
              kNextVolume = 123, kMainBlockCorrupted = 124, kClose = 125, kError = 126,
              kErrorsEncountered = 127, kCreateErrors = 131, kCorruptFiles = 132,
              kSelectDestination = 100, kInstallingTo = 165, kInstallingToTemp = 166,
              kAllFiles = 133, kPathTooLong = 175;
}
