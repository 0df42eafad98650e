// The installer script: the archive comment of the installer's own archive, as UTF-16.
#pragma once
#include <string>

#include "archive/extract_options.h"

// The script of the archive in `carrier`; empty when there is none or the archive cannot be
// read (the extraction that follows reports why). `options` carries the password, and
// keeps one asked for encrypted headers for the extraction.
std::u16string ReadInstallerScript(const std::u16string& carrier, ExtractOptions& options);
