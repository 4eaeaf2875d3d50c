// One run of the program under measurement: started with its environment, ended and waited
// for, and what /proc says about its memory and processor time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace desktop_bench {

class ProgramRun {
public:
    // Starts `program` with the probe's environment plus `extra` ("NAME=value" each).
    static std::optional<ProgramRun> Start(const std::string& program, const std::vector<std::string>& extra,
                                           std::string& error);
    ProgramRun(ProgramRun&& other) noexcept : pid_(std::exchange(other.pid_, -1)), exitStatus_(other.exitStatus_) {}
    ProgramRun& operator=(ProgramRun&&) = delete;
    ProgramRun(const ProgramRun&) = delete;
    // A run still going when its owner gives up on it is killed and reaped.
    ~ProgramRun();

    // Whether it still runs (an ended run is reaped here, its status kept).
    bool Running();
    // Waits for the program to end by itself; returns its exit status, or nothing when it was
    // still running at the timeout (the run's end then kills it).
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);

    // Resident memory (VmRSS), in KiB.
    std::optional<std::uint64_t> ResidentKiB() const;
    // User plus system time of all its threads, in clock ticks (sysconf(_SC_CLK_TCK) a second).
    std::optional<std::uint64_t> CpuTicks() const;

    // The scheduler's account of its threads so far, in nanoseconds: time run on a processor,
    // and time spent ready but waiting for one (which a loaded machine adds to every figure).
    struct SchedulerTimes {
        std::uint64_t runNs = 0;
        std::uint64_t waitNs = 0;
    };
    std::optional<SchedulerTimes> Scheduled() const;

private:
    explicit ProgramRun(pid_t pid) : pid_(pid) {}
    void Reaped(int status);

    pid_t pid_;  // -1 once reaped
    std::optional<int> exitStatus_;
};

}  // namespace desktop_bench
