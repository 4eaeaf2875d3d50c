// The kernel's file handles over the drive folder, and the last-error slot.
//
// A file created for writing is a new version of the file it replaces (FileReplacement): the
// data goes beside it and takes its place when the handle is closed, after it reached the disk.
// A save that fails on the way leaves the old file as it was and nothing behind.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/base/codepage.h"
#include "platform/base/handle_table.h"
#include "platform/files/drive.h"
#include "platform/files/file_errors.h"
#include "platform/files/file_replacement.h"
#include "platform/files/regular_file.h"
#include "platform/files/winbase.h"

namespace {

using platform::files::ErrorFromErrno;
using platform::files::FileReplacement;
using platform::files::UniqueFd;

struct KernelFile {
    UniqueFd reading;  // a file opened for reading
    std::unique_ptr<FileReplacement> replacement;  // a file created for writing
    DWORD writeFailure = ERROR_SUCCESS;  // a failed write: the close puts nothing in place
};

struct KernelState {
    platform::HandleTable<KernelFile> files{0x46};
    DWORD lastError = ERROR_SUCCESS;
};

KernelState& Kernel() {
    static KernelState state;
    return state;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

}  // namespace

DWORD GetLastError() { return Kernel().lastError; }
void SetLastError(DWORD error) { Kernel().lastError = error; }

HANDLE CreateFileA(LPCSTR path, DWORD access, DWORD, SECURITY_ATTRIBUTES*, DWORD disposition, DWORD, HANDLE) {
    DWORD error = ERROR_SUCCESS;
    auto resolved = platform::files::ResolveProgramPath(path ? path : "", error);
    if (!resolved) return Fail(error);
    auto file = std::make_unique<KernelFile>();
    if (access & GENERIC_WRITE) {
        // A new version of the file takes the old one's place: a whole new file, never
        // written into the old one.
        if (disposition != CREATE_ALWAYS && disposition != CREATE_NEW) return Fail(ERROR_INVALID_PARAMETER);
        // The existing entry keeps its name whatever case the program spells it in.
        const auto existing =
            disposition == CREATE_NEW ? FileReplacement::Existing::Refuse : FileReplacement::Existing::Replace;
        if (const int e = FileReplacement::Begin(resolved->hostPath, existing, file->replacement))
            return Fail(ErrorFromErrno(e));
    } else {
        if (!resolved->exists) return Fail(ERROR_FILE_NOT_FOUND);
        file->reading = UniqueFd(platform::files::OpenRegularFile(resolved->hostPath, error));
        if (!file->reading) return Fail(error);
    }
    SetLastError(ERROR_SUCCESS);
    return platform::HandleCast<HANDLE>(Kernel().files.Add(std::move(file)));
}

BOOL WriteFile(HANDLE handle, LPCVOID data, DWORD bytes, DWORD* written, OVERLAPPED*) {
    if (written) *written = 0;
    KernelFile* file = Kernel().files.Find(platform::HandleValue(handle));
    if (!file || !file->replacement || (!data && bytes)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (file->writeFailure != ERROR_SUCCESS) {
        SetLastError(file->writeFailure);
        return FALSE;
    }
    if (const int e = file->replacement->Write(data, bytes)) {
        file->writeFailure = ErrorFromErrno(e);
        SetLastError(file->writeFailure);
        return FALSE;
    }
    if (written) *written = bytes;
    return TRUE;
}

BOOL ReadFile(HANDLE handle, LPVOID data, DWORD bytes, DWORD* read, OVERLAPPED*) {
    if (read) *read = 0;
    KernelFile* file = Kernel().files.Find(platform::HandleValue(handle));
    if (!file || !file->reading || (!data && bytes)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD total = 0;
    while (total < bytes) {
        const ssize_t n = ::read(file->reading.Get(), static_cast<char*>(data) + total, bytes - total);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(ErrorFromErrno(errno));
            return FALSE;
        }
        if (n == 0) break;
        total += static_cast<DWORD>(n);
    }
    if (read) *read = total;
    return TRUE;
}

BOOL CloseHandle(HANDLE handle) {
    KernelFile* file = Kernel().files.Find(platform::HandleValue(handle));
    if (!file) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD error = ERROR_SUCCESS;
    if (file->replacement) {
        // Closing is what puts the new version in place, so a close after a failed write
        // fails with that write's reason and the old file stays.
        error = file->writeFailure;
        if (error == ERROR_SUCCESS) {
            if (const int e = file->replacement->Commit()) error = ErrorFromErrno(e);
        }
    }
    Kernel().files.Remove(platform::HandleValue(handle));
    SetLastError(error);
    return error == ERROR_SUCCESS ? TRUE : FALSE;
}

DWORD GetFullPathNameA(LPCSTR fileName, DWORD bufferLength, LPSTR buffer, LPSTR* filePart) {
    if (filePart) *filePart = nullptr;
    DWORD error = ERROR_SUCCESS;
    auto resolved = platform::files::ResolveProgramPath(fileName ? fileName : "", error);
    if (!resolved) {
        SetLastError(error);
        return 0;
    }
    platform::files::SaveTarget target;
    if (const int e = platform::files::FindSaveTarget(resolved->hostPath, target)) {
        SetLastError(ErrorFromErrno(e));
        return 0;
    }
    const std::string path = platform::Cp932FromUtf8(target.Path());
    if (!buffer || path.size() >= bufferLength) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    if (filePart) *filePart = buffer + (path.size() - platform::Cp932FromUtf8(target.name).size());
    return static_cast<DWORD>(path.size());
}
