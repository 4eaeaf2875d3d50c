/*
 * Puts test versions of linkat, renameat and openat in front of the C library's, each passing on
 * to the next definition that dlsym(RTLD_NEXT) finds. Two process-wide flags arm the faults. A
 * matching SaveStep kills the process before the link or rename happens. Refusing unnamed files
 * makes O_TMPFILE opens fail with EOPNOTSUPP.
 */
#include "tests/support/save_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <filesystem>

#include "platform/files/file_replacement.h"

namespace komalore_test {

namespace {

// Atomic, so the flags can be set and read from different threads without a data race.
std::atomic<SaveStep> killAt{SaveStep::None};
std::atomic<bool> refuseUnnamed{false};

void KillIfArmed(SaveStep step) {
    // SIGKILL cannot be caught, so no cleanup runs and the disk stays exactly as it was at that
    // step.
    if (killAt.load() == step) ::kill(::getpid(), SIGKILL);
}

template <class F>
F Next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

void KillSaveAt(SaveStep step) { killAt = step; }
void RefuseUnnamedFiles(bool refuse) { refuseUnnamed = refuse; }

std::vector<std::string> SaveTemporariesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // rfind starting at position 0 is a test for the prefix.
        if (name.rfind(platform::files::kSaveTemporaryPrefix, 0) == 0) names.push_back(name);
    }
    return names;
}

}  // namespace komalore_test

extern "C" int linkat(int oldDir, const char* oldPath, int newDir, const char* newPath, int flags) {
    komalore_test::KillIfArmed(komalore_test::SaveStep::Link);
    // Resolved once, on the first call.
    static const auto next = komalore_test::Next<int (*)(int, const char*, int, const char*, int)>("linkat");
    return next(oldDir, oldPath, newDir, newPath, flags);
}

extern "C" int renameat(int oldDir, const char* oldPath, int newDir, const char* newPath) {
    komalore_test::KillIfArmed(komalore_test::SaveStep::Rename);
    static const auto next = komalore_test::Next<int (*)(int, const char*, int, const char*)>("renameat");
    return next(oldDir, oldPath, newDir, newPath);
}

extern "C" int openat(int dir, const char* path, int flags, ...) {
    mode_t mode = 0;
    // The variadic mode argument is present only with O_CREAT or O_TMPFILE. O_TMPFILE shares its
    // bits with O_DIRECTORY, so all of its bits must match.
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, unsigned));
        va_end(args);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && komalore_test::refuseUnnamed.load()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    static const auto next = komalore_test::Next<int (*)(int, const char*, int, ...)>("openat");
    // The mode is always passed along; the callee reads it only when those flags ask for one.
    return next(dir, path, flags, mode);
}
