/*
 * Maps the program's drive C: onto a host folder and resolves program paths inside it, matching
 * each path component against the folder's entries with letter case ignored. ResolveProgramPath
 * decodes a code page 932 path, splits it on either slash and walks the components down from
 * DriveRoot, taking an exact name first and a case-folded match otherwise; only the last component
 * may be missing. PrepareDriveAtStart runs at start: it makes the drive folder and its parents,
 * copies the demo page to where the page path resolves only when this start made the folder, and
 * records the outcome that DescribeDriveAtStart turns into one line.
 */
#include "platform/files/drive.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/codepage.h"

namespace platform::files {

namespace {

// Letter case of the Latin, Greek, Cyrillic and full-width letters doesn't tell names apart.
std::u32string FoldCase(std::u32string_view s) {
    std::u32string out(s);
    // Each of these capitals is 0x20 below its small letter.
    const auto isCapital = [](char32_t c) {
        return (c >= U'A' && c <= U'Z') || (c >= 0xFF21 && c <= 0xFF3A) /* full-width Latin */ ||
            (c >= 0x0391 && c <= 0x03A9 && c != 0x03A2) /* Greek */ || (c >= 0x0410 && c <= 0x042F) /* Cyrillic */;
    };
    for (char32_t& c : out) {
        // Only the listed capitals change and every other code point is kept, so 'A' (0x41)
        // becomes 'a' (0x61) and 'a' stays 'a'.
        if (isCapital(c)) c += 0x20;
    }
    return out;
}

// stat follows links, so a link to a folder counts as a folder; a failing stat (nothing there, no
// permission) gives false.
bool IsDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A lone "/" is kept so the root stays a path: "/data//" becomes "/data", and "/" stays "/".
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Makes `path` and its missing parents; `created` tells whether `path` itself was made now.
bool MakeDirectories(const std::string& path, bool& created) {
    created = false;
    if (path.empty()) return false;
    if (IsDirectory(path)) return true;
    const auto slash = path.find_last_of('/');
    bool parentCreated = false;
    // Parents are made first, from the top down: for "/a/b/c" with only "/a" present, the
    // recursion makes "/a/b" and then "/a/b/c". A slash at index 0 stops the recursion, so "/"
    // itself is never made.
    if (slash != std::string::npos && slash > 0 && !MakeDirectories(path.substr(0, slash), parentCreated)) return false;
    if (mkdir(path.c_str(), 0755) == 0) {
        created = true;
        return true;
    }
    // EEXIST means something appeared at the path between the check and mkdir; it is accepted only
    // if it is a folder.
    if (errno != EEXIST) return false;
    if (IsDirectory(path)) return true;
    errno = ENOTDIR;  // a file is in the way
    return false;
}

// Owns one descriptor and closes it when destroyed; copying is deleted so it is closed once.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now, for the write error a close can report.
    bool Close() {
        const int fd = fd_;
        // Marked closed before closing, so the destructor never closes it a second time, even when
        // close fails.
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string SystemReason(int error) { return std::strerror(error); }

// Copies the regular file `from` into a new file `to`. An entry at `to` is never replaced, and a
// copy that fails half-way is removed.
bool CopyToNewFile(const std::string& from, const std::string& to, std::string& failure) {
    // Not blocking: the source must be a regular file, and opening a FIFO would wait for a writer.
    FileDescriptor source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (!source.Valid() || fstat(source.Get(), &st) != 0) {
        failure = from + ": " + SystemReason(errno);
        return false;
    }
    // Checked on the open descriptor, so the type tested is that of the file actually read.
    if (!S_ISREG(st.st_mode)) {
        failure = from + ": not a regular file";
        return false;
    }
    // O_EXCL makes creation fail when anything, even a dangling link, is at `to`, so an existing
    // entry is never overwritten.
    FileDescriptor target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!target.Valid()) {
        failure = to + ": " + SystemReason(errno);
        return false;
    }
    // Every failure after the target exists closes it and removes the partial copy, so only a
    // complete copy is left.
    auto fail = [&](const std::string& what, int error) {
        failure = what + ": " + SystemReason(error);
        target.Close();
        ::unlink(to.c_str());
        return false;
    };
    std::vector<char> buffer(std::size_t{64} * 1024);
    for (;;) {
        const ssize_t got = ::read(source.Get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return fail(from, errno);
        }
        if (got == 0) break;
        // write may take fewer bytes than asked; the loop writes the rest of the chunk from where
        // it stopped.
        for (ssize_t written = 0; written < got;) {
            const ssize_t n = ::write(target.Get(), buffer.data() + written, static_cast<std::size_t>(got - written));
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(to, errno);
            }
            written += n;
        }
    }
    // A file system may report a deferred write error only on close, so its result decides whether
    // the copy is kept; errno is saved before unlink can change it.
    if (!target.Close()) {
        const int error = errno;
        ::unlink(to.c_str());
        failure = to + ": " + SystemReason(error);
        return false;
    }
    return true;
}

std::string RealPath(const std::string& path) {
    // realpath allocates the result with malloc, so it is released with free; when it fails the
    // path is returned unchanged.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

// The entry of `folder` whose name equals `name` ignoring case; the exact name wins.
std::optional<std::string> FindEntry(const std::string& folder, const std::string& nameUtf8) {
    struct stat st {};
    // lstat, so an exact name that is a dangling link still counts as found and no scan is made.
    if (lstat((folder + "/" + nameUtf8).c_str(), &st) == 0) return nameUtf8;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return std::nullopt;
    // Both sides are folded, so "IMG001.bmp" on disk matches "img001.BMP": each becomes
    // "img001.bmp".
    const std::u32string wanted = FoldCase(DecodeUtf8(nameUtf8));
    std::optional<std::string> found;
    while (dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (FoldCase(DecodeUtf8(candidate)) == wanted) {
            // When several entries differ only in case, the first in readdir order wins.
            found = candidate;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool ValidComponent(const std::u32string& name) {
    // Rejecting "." and ".." keeps every resolved path inside the drive folder; control characters
    // below 0x20 and < > : " | ? * are refused as well.
    if (name.empty() || name == U"." || name == U"..") return false;
    for (char32_t c : name) {
        if (c < 0x20 || c == U'<' || c == U'>' || c == U':' || c == U'"' || c == U'|' || c == U'?' || c == U'*')
            return false;
    }
    return true;
}

}  // namespace

std::string DriveRoot() {
    // A non-empty override is used as it stands; at every step an empty variable counts as unset.
    if (const char* drive = std::getenv("KOMALORE_DRIVE_C"); drive && *drive) return drive;
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        data = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        // With HOME=/home/u and no XDG_DATA_HOME, the root is /home/u/.local/share followed by the
        // fixed subfolder.
        data = std::string(home) + "/.local/share";
    } else {
        data = "/tmp";
    }
    return data + "/komalore/drive_c";
}

DriveAtStart PrepareDriveAtStart(std::string_view pageProgramPath, const std::string& demoPage) {
    DriveAtStart drive;
    drive.folder = WithoutTrailingSlashes(DriveRoot());
    const std::u32string page = DecodeCp932(pageProgramPath);
    const auto separator = page.find_last_of(U"\\/:");
    // The page's name is what follows the last backslash, slash or colon: "C:\img001.BMP" gives
    // "img001.BMP", re-encoded as UTF-8 for the messages.
    drive.pageName = EncodeUtf8(separator == std::u32string::npos ? page : page.substr(separator + 1));
    // Cleared so that a failure which sets no errno is told apart and reported as "not a folder".
    errno = 0;
    drive.folderReady = MakeDirectories(drive.folder, drive.created);
    if (!drive.folderReady) {
        drive.failure = errno != 0 ? SystemReason(errno) : "not a folder";
        return drive;
    }
    DWORD error = ERROR_SUCCESS;
    std::optional<ResolvedPath> resolved = ResolveProgramPath(pageProgramPath, error);
    // Seeding needs a folder this start made and a page path that resolves to a missing entry; the
    // path is resolved again so that pageFound reflects the copy.
    if (resolved && !resolved->exists && drive.created) {
        drive.seeded = CopyToNewFile(demoPage, resolved->hostPath, drive.failure);
        resolved = ResolveProgramPath(pageProgramPath, error);
    }
    drive.pageFound = resolved && resolved->exists;
    // The folder shown to the user is its real path with links resolved, or the path unchanged
    // when that fails.
    drive.folder = RealPath(drive.folder);
    return drive;
}

std::string DescribeDriveAtStart(const DriveAtStart& drive) {
    // The checks go from the most serious outcome down: no folder, then a fresh demo page, then a
    // missing page.
    if (!drive.folderReady) return "cannot create the drive folder " + drive.folder + ": " + drive.failure;
    if (drive.seeded) {
        return "made the drive folder " + drive.folder + " with a demo page as " + drive.pageName +
            "; put your page there under that name";
    }
    // Nothing to say when the page is there, or when the path gave no file name to tell the user.
    if (drive.pageFound || drive.pageName.empty()) return {};
    std::string line = "no page in the drive folder " + drive.folder + ": put the page there as " + drive.pageName;
    if (!drive.failure.empty()) line += " (no demo page: " + drive.failure + ")";
    return line;
}

std::string DemoPagePath(const std::string& executablePath) {
    const auto slash = executablePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : executablePath.substr(0, slash);
    return folder + "/" + KOMALORE_DEMO_PAGE_FROM_BIN;
}

std::optional<ResolvedPath> ResolveProgramPath(std::string_view cp932Path, DWORD& error) {
    std::u32string path = DecodeCp932(cp932Path);
    error = ERROR_SUCCESS;
    // "C:\x", "c:/x", "\x" and "x" all name the drive's root folder; other drives don't exist.
    if (path.size() >= 2 && path[1] == U':') {
        if (FoldCase(path.substr(0, 1)) != U"c") {
            error = ERROR_PATH_NOT_FOUND;
            return std::nullopt;
        }
        path.erase(0, 2);
    }
    // Two leading separators of either kind start a network path, which the drive never holds.
    if (path.size() >= 2 && (path[0] == U'\\' || path[0] == U'/') && (path[1] == U'\\' || path[1] == U'/')) {
        error = ERROR_PATH_NOT_FOUND;  // a network path
        return std::nullopt;
    }
    std::vector<std::u32string> parts;
    std::u32string current;
    for (char32_t c : path) {
        if (c == U'\\' || c == U'/') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) parts.push_back(current);
    // A path of separators only, or a bare "C:", names no file.
    if (parts.empty()) {
        error = ERROR_INVALID_NAME;
        return std::nullopt;
    }
    ResolvedPath result;
    std::string folder = DriveRoot();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (!ValidComponent(parts[i])) {
            // "." and ".." report a missing path; every other bad name reports an invalid name.
            error = (parts[i] == U".." || parts[i] == U".") ? ERROR_PATH_NOT_FOUND : ERROR_INVALID_NAME;
            return std::nullopt;
        }
        const std::string name = EncodeUtf8(parts[i]);
        const bool last = i + 1 == parts.size();
        std::optional<std::string> entry = FindEntry(folder, name);
        // A missing middle component fails the whole path; a missing last one yields where the
        // file would be created, spelled as the program spelled it.
        if (!entry) {
            if (!last) {
                error = ERROR_PATH_NOT_FOUND;
                return std::nullopt;
            }
            result.hostPath = folder + "/" + name;
            result.exists = false;
            return result;
        }
        // The host's spelling of each found entry is used, so the path names the real entry even
        // when the case differs.
        folder += "/" + *entry;
    }
    result.hostPath = folder;
    result.exists = true;
    return result;
}

}  // namespace platform::files
