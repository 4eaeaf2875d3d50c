// Drive C: is a folder of the host. Paths the program names ("C:\img001.BMP") resolve inside
// it, letter case ignored as the original file system ignores it.
#pragma once

#include <optional>
#include <string>

#include "platform/base/windef.h"

namespace platform::files {

// The folder that stands for C:\ ($KOMALORE_DRIVE_C, else $XDG_DATA_HOME/komalore/drive_c).
std::string DriveRoot();

// What a start found and did in the drive folder, for the one line that tells a new user where
// the page goes.
struct DriveAtStart {
    std::string folder;  // the drive folder
    std::string pageName;  // the page's file name in it, as the program names it
    bool folderReady = false;
    bool created = false;  // this start made the folder
    bool seeded = false;  // ... and put the demo page in it as the page
    bool pageFound = false;  // a page is there now
    std::string failure;  // why the folder or the demo page could not be made
};

// Makes the drive folder when it is missing. A folder this start made receives a copy of
// `demoPage` as the page `pageProgramPath` names ("C:\img001.BMP"); a folder that was there is
// never written to, so a page of the user's is never replaced.
DriveAtStart PrepareDriveAtStart(std::string_view pageProgramPath, const std::string& demoPage);

// The line for the start's stderr: where the drive folder is and the page's name in it; empty
// when the folder held a page already.
std::string DescribeDriveAtStart(const DriveAtStart& drive);

// Where the demo page lies for the program at `executablePath`: in the data folder beside the
// program's bin folder, so that an installation under any prefix and the build tree find it.
std::string DemoPagePath(const std::string& executablePath);

struct ResolvedPath {
    std::string hostPath;  // the existing entry, or where a new one would be created
    bool exists = false;
};

// Resolves a program path (code page 932) to a host path; nothing when the path leaves the
// drive, names another drive, or holds characters a file name can't. `error` gets the reason as
// a last-error code.
std::optional<ResolvedPath> ResolveProgramPath(std::string_view cp932Path, DWORD& error);

}  // namespace platform::files
