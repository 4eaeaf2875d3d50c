#include "platform/files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_errors.h"
#include "platform/files/winbase.h"

namespace platform::files {

// A path may name a pipe, a socket, a device or a folder: opening a pipe waits for a writer that
// may never come, and a device may never end. So the kind is looked at before opening, the open
// itself never waits, and what was opened is looked at again in case the entry was replaced in
// between. Anything but a regular file is refused as access denied, where the classic platform
// would open it and wait: a page is always a regular file, and a hang is worse than a refusal.
int OpenRegularFile(const std::string& hostPath, DWORD& error) {
    struct stat st {};
    if (::stat(hostPath.c_str(), &st) != 0) {
        error = ErrorFromErrno(errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = ErrorFromErrno(errno);
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = ERROR_ACCESS_DENIED;
        return -1;
    }
    // Reads of a regular file never wait anyway; the flag goes so that they read as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    error = ERROR_SUCCESS;
    return fd;
}

}  // namespace platform::files
