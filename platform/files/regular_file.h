// Opening a page or any file the program reads, only when it is a regular file.
#pragma once

#include <string>

#include "platform/base/windef.h"

namespace platform::files {

// Opens an existing file for reading; -1, with `error` set, when it can't be opened or isn't a
// regular file.
int OpenRegularFile(const std::string& hostPath, DWORD& error);

}  // namespace platform::files
