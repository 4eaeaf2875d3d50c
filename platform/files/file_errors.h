// The kernel's error codes beside the host's: what a failed file call leaves in the last-error
// slot, and the text the system gives for it.
#pragma once

#include <string>

#include "platform/base/windef.h"

namespace platform::files {

// The last-error code for a host errno. Distinct reasons stay distinct (a folder in the way, a
// full disk, a read-only file system), so that the text for the code names the real reason.
DWORD ErrorFromErrno(int error);

// The host errno whose text describes a last-error code, or 0 for a code the layer never sets.
int ErrnoFromError(DWORD error);

// The system's reason for an errno in UTF-8, in the user's language (the locale of the
// environment) when the system has a translation the program's code page can show, and in
// English otherwise.
std::string SystemReasonUtf8(int error);

}  // namespace platform::files
