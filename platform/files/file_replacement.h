// A new version of a file, written beside it and put in its place in one step once it is on the
// disk: whatever happens on the way, the file is either the old one or the whole new one.
//
// The new data goes into a file of the target's own folder that has no name while it is
// written (O_TMPFILE), so a save killed while writing leaves nothing behind. It gets a name
// (".komalore-save-" and six letters or digits) only for the moment between linking it into the
// folder and renaming it over the target; where the file system has no unnamed files it has that
// name from the start. Such a name left behind by a killed save is removed by
// RemoveStaleSaveTemporaries.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform::files {

// A file descriptor that closes itself.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release();
    // Closes the descriptor; the errno of a failed close, or 0.
    int Reset();

private:
    int fd_ = -1;
};

// Where a save of `hostPath` really goes: the file at the end of the chain of symbolic links that
// starts there (the path itself when it is no link, or doesn't exist).
struct SaveTarget {
    std::string folder;  // the target's own folder, where its new version is written
    std::string name;  // the target's name in that folder
    std::string Path() const { return (folder == "/" ? "" : folder) + "/" + name; }
};

// The target, or an errno (ELOOP for a chain of links that doesn't end, EISDIR for a path that
// names no file in a folder).
int FindSaveTarget(const std::string& hostPath, SaveTarget& target);

class FileReplacement {
public:
    enum class Existing { Replace, Refuse };

    // Prepares a new version of the file at `hostPath`, links followed. Fails with an errno and
    // leaves everything as it was where the file may not be replaced as it is: a folder or
    // anything but a regular file there (EISDIR, EPERM), a file that is read-only or that this
    // user may not write (EACCES), a file of another user whose owner the new version couldn't
    // keep (EACCES), or any file at all with Existing::Refuse (EEXIST).
    static int Begin(const std::string& hostPath, Existing existing, std::unique_ptr<FileReplacement>& out);

    // Made by Begin only: no one else can make the key.
    class Key {
        friend class FileReplacement;
        Key() = default;
    };
    explicit FileReplacement(Key) {}
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    // Without Commit, the new version goes and the old file stays.
    ~FileReplacement();

    // Appends to the new version; the errno of the failure, or 0.
    int Write(const void* data, std::size_t size);
    // Brings the new version to the disk and puts it in place of the old file (which keeps
    // its permission bits and owner); the errno of the failure, or 0. Once only.
    int Commit();

    const SaveTarget& Target() const { return target_; }

private:
    int CreateNamedTemporary(unsigned mode);
    int NameTheTemporary();

    SaveTarget target_;
    Existing existing_ = Existing::Replace;
    UniqueFd folder_;
    UniqueFd file_;
    std::string temporaryName_;  // empty while the new version has no name in the folder
    bool committed_ = false;
};

// The prefix of the names of the new versions of files while they are being put in place.
inline constexpr std::string_view kSaveTemporaryPrefix = ".komalore-save-";

// Removes from `folder` the new versions that a save killed on the way left behind (names of
// the save's own pattern, regular files older than a minute, so that a save under way in
// another instance keeps its file). Returns how many were removed.
int RemoveStaleSaveTemporaries(const std::string& folder);

}  // namespace platform::files
