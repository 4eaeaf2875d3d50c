// Faults in a save for the tests: the process killed at a step of putting a file in place, or a
// file system without unnamed files. The test executables put their own linkat, renameat and
// openat in front of the C library's; unarmed, they pass every call through.
#pragma once

#include <string>
#include <vector>

namespace komalore_test {

enum class SaveStep {
    None,
    Link,  // killed as the new version is about to be linked into its folder
    Rename,  // killed as it is about to be renamed over the target
};

// Kills the process with SIGKILL when the save reaches `step`.
void KillSaveAt(SaveStep step);

// Makes O_TMPFILE fail as on a file system without unnamed files.
void RefuseUnnamedFiles(bool refuse);

// The names in `folder` that have the save's temporary pattern.
std::vector<std::string> SaveTemporariesIn(const std::string& folder);

}  // namespace komalore_test
