#include "platform/files/file_replacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace platform::files {

namespace {

// Links in a chain, as the kernel allows in one path.
constexpr int kMaxLinkHops = 40;
constexpr int kNameAttempts = 100;
constexpr std::size_t kRandomLetters = 6;
constexpr std::time_t kStaleAfterSeconds = 60;
constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string RandomTemporaryName() {
    unsigned char random[kRandomLetters] = {};
    if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Without the kernel's randomness, the clock and the process still make names that the
        // exclusive creation retries past.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long seed =
            static_cast<unsigned long long>(now.tv_nsec) ^ (static_cast<unsigned long long>(getpid()) << 20);
        for (unsigned char& r : random) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            r = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string name(kSaveTemporaryPrefix);
    for (unsigned char r : random) name.push_back(kNameLetters[r % (sizeof kNameLetters - 1)]);
    return name;
}

bool IsSaveTemporaryName(std::string_view name) {
    if (name.size() != kSaveTemporaryPrefix.size() + kRandomLetters ||
        name.substr(0, kSaveTemporaryPrefix.size()) != kSaveTemporaryPrefix) {
        return false;
    }
    for (char c : name.substr(kSaveTemporaryPrefix.size())) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit) return false;
    }
    return true;
}

// Unnamed files are linked into their folder through /proc; without it they can't be.
bool CanLinkUnnamedFiles() { return faccessat(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0; }

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        Reset();
        fd_ = other.Release();
    }
    return *this;
}

int UniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

int UniqueFd::Reset() {
    if (fd_ < 0) return 0;
    // The descriptor is gone after close whatever it returns, so EINTR is not retried.
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
}

int FindSaveTarget(const std::string& hostPath, SaveTarget& target) {
    std::string current = hostPath;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        // Nothing there (or a folder that can't be looked into, which creating the file will
        // report): a link to nothing makes the save create the file the link names, as
        // opening it would.
        if (lstat(current.c_str(), &st) != 0) break;
        if (!S_ISLNK(st.st_mode)) break;
        if (hops == kMaxLinkHops) return ELOOP;
        char text[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), text, sizeof text);
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) >= sizeof text) return ENAMETOOLONG;
        const std::string link(text, static_cast<std::size_t>(length));
        if (link.empty()) return ENOENT;
        current = link.front() == '/' ? link : FolderOf(current) + "/" + link;
    }
    // The folder as the file system knows it, without the ".." and links of the chain.
    target.folder = FolderOf(current);
    if (char* real = realpath(target.folder.c_str(), nullptr)) {
        target.folder = real;
        std::free(real);
    }
    target.name = NameOf(current);
    if (target.name.empty() || target.name == "." || target.name == "..") return EISDIR;
    return 0;
}

int FileReplacement::Begin(const std::string& hostPath, Existing existing, std::unique_ptr<FileReplacement>& out) {
    out.reset();
    auto replacement = std::make_unique<FileReplacement>(Key{});
    replacement->existing_ = existing;
    if (const int error = FindSaveTarget(hostPath, replacement->target_)) return error;
    const SaveTarget& target = replacement->target_;
    replacement->folder_ = UniqueFd(::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!replacement->folder_) return errno;
    const int folder = replacement->folder_.Get();

    struct stat old {};
    const bool exists = fstatat(folder, target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return EISDIR;
        // A device, a pipe or a socket is never swapped for a file of pixels.
        if (!S_ISREG(old.st_mode)) return EPERM;
        if (existing == Existing::Refuse) return EEXIST;
        // A file without any write permission is read-only for everyone, its owner and the
        // administrator included, as the platform's read-only attribute is.
        if ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
        if (faccessat(folder, target.name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    }

    // A new file gets the permissions any new file of this user gets; a replacement gets the
    // old file's owner and permissions before it has any data.
    const unsigned createMode = exists ? (old.st_mode & 0777) : 0666;
    if (CanLinkUnnamedFiles()) {
        replacement->file_ = UniqueFd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, createMode));
        // File systems without unnamed files say so in one of these ways.
        if (!replacement->file_ && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
    }
    if (!replacement->file_) {
        if (const int error = replacement->CreateNamedTemporary(createMode)) return error;
    }
    if (exists) {
        const int fd = replacement->file_.Get();
        struct stat created {};
        if (fstat(fd, &created) != 0) return errno;
        mode_t mode = old.st_mode & 07777;
        if (created.st_uid != old.st_uid || created.st_gid != old.st_gid) {
            if (fchown(fd, old.st_uid, old.st_gid) != 0) {
                // Replacing another user's file with one of our own would take it from them:
                // that file is refused as one this user may not write.
                if (created.st_uid != old.st_uid && fchown(fd, old.st_uid, static_cast<gid_t>(-1)) != 0) return EACCES;
                // The owner's file in a group this user isn't in keeps no group permissions,
                // which would otherwise pass to this user's group.
                mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
            }
        }
        // File systems without permissions (FAT) refuse fchmod; their files have none to keep.
        if ((created.st_mode & 07777) != mode) (void)fchmod(fd, mode);
    }
    out = std::move(replacement);
    return 0;
}

FileReplacement::~FileReplacement() {
    file_.Reset();
    if (!committed_ && !temporaryName_.empty() && folder_) unlinkat(folder_.Get(), temporaryName_.c_str(), 0);
}

int FileReplacement::CreateNamedTemporary(unsigned mode) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = RandomTemporaryName();
        UniqueFd fd(::openat(folder_.Get(), name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, mode));
        if (fd) {
            file_ = std::move(fd);
            temporaryName_ = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int FileReplacement::NameTheTemporary() {
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", file_.Get());
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = RandomTemporaryName();
        if (linkat(AT_FDCWD, procPath, folder_.Get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            temporaryName_ = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

int FileReplacement::Write(const void* data, std::size_t size) {
    if (!file_ || committed_) return EBADF;
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(file_.Get(), bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int FileReplacement::Commit() {
    if (!file_ || committed_) return EBADF;
    if (::fsync(file_.Get()) != 0) return errno;
    // linkat can't replace a name, so the new version is linked under a name of its own and
    // renamed over the target; a save killed between the two leaves that name, which the next
    // start removes.
    if (temporaryName_.empty()) {
        if (const int error = NameTheTemporary()) return error;
    }
    if (const int error = file_.Reset()) return error;
    const int folder = folder_.Get();
    const bool placed = existing_ == Existing::Refuse
        ? renameat2(folder, temporaryName_.c_str(), folder, target_.name.c_str(), RENAME_NOREPLACE) == 0
        : renameat(folder, temporaryName_.c_str(), folder, target_.name.c_str()) == 0;
    if (!placed) return errno;
    committed_ = true;
    temporaryName_.clear();
    // The rename is on the disk once the folder is. Folders of some file systems can't be
    // synchronised (EINVAL); their renames are as durable as those file systems make them.
    if (::fsync(folder) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

int RemoveStaleSaveTemporaries(const std::string& folder) {
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) return 0;
    const int listFd = dup(folderFd.Get());
    DIR* dir = listFd >= 0 ? fdopendir(listFd) : nullptr;
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        return 0;
    }
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (dirent* entry = readdir(dir)) {
        if (!IsSaveTemporaryName(entry->d_name)) continue;
        struct stat st {};
        if (fstatat(folderFd.Get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (now - st.st_mtime <= kStaleAfterSeconds) continue;
        if (unlinkat(folderFd.Get(), entry->d_name, 0) == 0) ++removed;
    }
    closedir(dir);
    return removed;
}

}  // namespace platform::files
