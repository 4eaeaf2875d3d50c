/*
 * Starts the measured program with posix_spawn under a merged environment, then follows it by pid
 * until it is reaped. Running polls waitpid without blocking and keeps the exit status through
 * Reaped; WaitExit repeats Running every 5 ms until a deadline; the destructor kills and reaps any
 * run still held. ResidentKiB, CpuTicks and Scheduled read the pid's /proc files and give nothing
 * when a file or field cannot be read. The pid is -1 once reaped or moved from, which the
 * destructor, Running and Scheduled check first.
 */
#include "bench/desktop/program_run.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace desktop_bench {

// Each inherited variable whose name is also set in `extra` is dropped and `extra` is appended, so
// `extra` wins: with LANG=en inherited and extra {"LANG=C"}, only LANG=C reaches the child. An
// entry without '=' counts its whole text as the name.
std::optional<ProgramRun> ProgramRun::Start(const std::string& program, const std::vector<std::string>& extra,
                                            std::string& error) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(extra.begin(), extra.end(),
                                          [&](const std::string& x) { return x.substr(0, x.find('=')) == name; });
        if (!replaced) entries.push_back(entry);
    }
    entries.insert(entries.end(), extra.begin(), extra.end());
    std::vector<char*> envp;
    // envp points into the strings held by `entries`, which must stay alive and unchanged until
    // posix_spawn has returned.
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string path = program;
    // The program's own path is its only argument, as argv[0].
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, hence strerror on its result.
    if (const int failed = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data())) {
        error = "cannot start " + program + ": " + std::strerror(failed);
        return std::nullopt;
    }
    return ProgramRun(pid);
}

ProgramRun::~ProgramRun() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    // Retried on EINTR so that the killed child is reaped and not left behind as a zombie.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
}

void ProgramRun::Reaped(int status) {
    pid_ = -1;
    // A run ended by a signal reports 128 plus the signal number, as shells do: SIGKILL (9) gives
    // 137.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool ProgramRun::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    // Zero means the child exists and has not changed state; an interrupted wait counts as still
    // running, so the next poll tries again.
    if (ended == 0 || (ended < 0 && errno == EINTR)) return true;
    if (ended < 0) {
        pid_ = -1;  // not our child any more: nothing to wait for
        return false;
    }
    Reaped(status);
    return false;
}

std::optional<int> ProgramRun::WaitExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // When waitpid no longer knew the pid, exitStatus_ stays empty and so does the result.
    while (Running()) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return exitStatus_;
}

std::optional<std::uint64_t> ProgramRun::ResidentKiB() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // Only the line starting with "VmRSS:"; the number after those six characters is read and
        // the unit after it left unread.
        if (line.rfind("VmRSS:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        std::uint64_t kib = 0;
        if (fields >> kib) return kib;
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ProgramRun::CpuTicks() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return std::nullopt;
    // The command name may hold spaces and parentheses; the fields after it start past the last
    // ')': state is field 3, utime field 14 and stime field 15.
    const auto close = line.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    std::uint64_t utime = 0, stime = 0;
    // The stream starts after ')', so the first word read is field 3; reading stops at field 15.
    for (int number = 3; number <= 15; ++number) {
        if (!(fields >> field)) return std::nullopt;
        if (number == 14 || number == 15) {
            try {
                (number == 14 ? utime : stime) = std::stoull(field);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
    }
    return utime + stime;
}

std::optional<ProgramRun::SchedulerTimes> ProgramRun::Scheduled() const {
    if (pid_ <= 0) return std::nullopt;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid_) + "/task";
    std::error_code error;
    SchedulerTimes total;
    bool any = false;
    // The error_code form makes a missing task directory, as for a process that has ended, end the
    // loop with `error` set instead of throwing.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        // "run-ns wait-ns timeslices"; a thread that ended meanwhile is left out.
        std::ifstream stat(task.path() / "schedstat");
        std::uint64_t run = 0, wait = 0;
        if (!(stat >> run >> wait)) continue;
        total.runNs += run;
        total.waitNs += wait;
        any = true;
    }
    // Nothing when the directory could not be read or no thread's schedstat could be parsed.
    if (error || !any) return std::nullopt;
    return total;
}

}  // namespace desktop_bench
