// CFile: the framework's file object, over the drive folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/afx_file.h"
#include "platform/files/drive.h"
#include "platform/files/file_errors.h"
#include "platform/files/regular_file.h"
#include "platform/files/winbase.h"

namespace {

using platform::files::ErrorFromErrno;

// Maps the last-error codes that resolving and opening leave onto exception causes; any code not
// listed becomes genericException.
CFileException::Cause CauseFromError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND: return CFileException::fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return CFileException::badPath;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_DIRECTORY_NOT_SUPPORTED: return CFileException::accessDenied;
        case ERROR_SHARING_VIOLATION: return CFileException::sharingViolation;
        case ERROR_DISK_FULL:
        case ERROR_DISK_QUOTA_EXCEEDED: return CFileException::diskFull;
        default: return CFileException::genericException;
    }
}

}  // namespace

CFile::CFile(LPCSTR path, UINT openFlags) : path_(path ? path : "") {
    // Only reading is served: a write, read-write or create flag throws accessDenied before the
    // path is looked at. The share flags lie outside the mask and change nothing.
    if (openFlags & (modeWrite | modeReadWrite | modeCreate)) {
        throw CFileException(CFileException::accessDenied, static_cast<int>(ERROR_ACCESS_DENIED), path_);
    }
    DWORD error = ERROR_SUCCESS;
    auto resolved = platform::files::ResolveProgramPath(path_, error);
    // A null path became an empty one above, which resolves to no parts and so throws badPath.
    if (!resolved) throw CFileException(CauseFromError(error), static_cast<int>(error), path_);
    if (!resolved->exists)
        throw CFileException(CFileException::fileNotFound, static_cast<int>(ERROR_FILE_NOT_FOUND), path_);
    // The open's error code goes through CauseFromError, as the resolution's does.
    fd_ = platform::files::OpenRegularFile(resolved->hostPath, error);
    if (fd_ < 0) throw CFileException(CauseFromError(error), static_cast<int>(error), path_);
}

CFile::~CFile() { Close(); }

// The descriptor is reset to -1, so a second Close, including the one in the destructor, does
// nothing.
void CFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::uint64_t CFile::GetLength() const {
    struct stat st {};
    // Read from the open descriptor on each call, so it follows the file's current size; a closed
    // file throws hardIO.
    if (fd_ < 0 || fstat(fd_, &st) != 0) {
        throw CFileException(CFileException::hardIO, static_cast<int>(ERROR_INVALID_HANDLE), path_);
    }
    return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t CFile::GetPosition() const {
    const off_t at = fd_ < 0 ? -1 : ::lseek(fd_, 0, SEEK_CUR);
    if (at < 0) throw CFileException(CFileException::hardIO, static_cast<int>(ERROR_INVALID_HANDLE), path_);
    return static_cast<std::uint64_t>(at);
}

UINT CFile::Read(void* buffer, UINT count) {
    if (fd_ < 0) throw CFileException(CFileException::hardIO, static_cast<int>(ERROR_INVALID_HANDLE), path_);
    UINT total = 0;
    // read may return less than asked, so the loop goes on until `count` bytes arrive or the file
    // ends: asking 100 bytes with 30 left returns 30.
    while (total < count) {
        const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + total, count - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            // EINTR is retried; any other error becomes a last-error code through ErrorFromErrno.
            throw CFileException(CFileException::hardIO, static_cast<int>(ErrorFromErrno(errno)), path_);
        }
        if (n == 0) break;
        total += static_cast<UINT>(n);
    }
    return total;
}
