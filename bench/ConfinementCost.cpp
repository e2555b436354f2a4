// SPDX-License-Identifier: AGPL-3.0-or-later
// What confining the engines adds to one conversion, step by step: the median over many runs of
// each step, in microseconds. Steps that confine a process are timed inside a child of their
// own, as a confinement cannot be lifted again.
// Usage: bench_confinement DOCUMENT PDF [RUNS]
#include "platform/ghostscript/GhostscriptConfinement.h"
#include "platform/libreoffice/document/DocumentExchange.h"
#include "platform/libreoffice/process/LibreOfficeConfinement.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall-clock and CPU time of one run of a step, in microseconds.
struct Cost {
    double wall;
    double cpu;
};

double CpuMicroseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

Cost Measure(const std::function<void()>& step) {
    const auto start = Clock::now();
    const double cpuStart = CpuMicroseconds();
    step();
    return {std::chrono::duration<double, std::micro>(Clock::now() - start).count(),
            CpuMicroseconds() - cpuStart};
}

Cost Median(const std::vector<Cost>& costs) {
    std::vector<double> wall, cpu;
    for (const Cost& cost : costs) {
        wall.push_back(cost.wall);
        cpu.push_back(cost.cpu);
    }
    return {Median(wall), Median(cpu)};
}

Cost MedianMicroseconds(int runs, const std::function<void()>& step) {
    std::vector<Cost> costs;
    for (int i = 0; i < runs; ++i)
        costs.push_back(Measure(step));
    return Median(costs);
}

// Runs the step in a child process and gives the time it took there, in microseconds.
// With a warm-up, the step runs once before it is timed, so that the copies of memory pages that
// follow a fork are not counted: a confinement may be stacked on another.
Cost TimedInChild(const std::function<void()>& step, bool warmUp) {
    int channel[2];
    if (::pipe(channel) != 0)
        std::exit(1);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (warmUp)
            step();
        const Cost took = Measure(step);
        ssize_t ignored = ::write(channel[1], &took, sizeof(took));
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    Cost took{};
    if (::read(channel[0], &took, sizeof(took)) != sizeof(took))
        std::exit(1);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return took;
}

Cost MedianInChildren(int runs, const std::function<void()>& step, bool warmUp) {
    std::vector<Cost> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(TimedInChild(step, warmUp));
    return Median(times);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DOCUMENT PDF [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string document = fs::absolute(argv[1]);
    const std::string pdf = fs::absolute(argv[2]);
    const int runs = argc > 3 ? std::atoi(argv[3]) : 200;
    char pattern[] = "/tmp/bench-confinement-XXXXXX";
    const std::string work = ::mkdtemp(pattern);
    const std::string profile = work + "/profile";
    const std::string out = work + "/out";
    fs::create_directories(profile);
    fs::create_directories(out);

    const Cost rules = MedianMicroseconds(
        runs, [&] { platform::office::LibreOfficeConfinement confinement(profile, ""); });
    std::vector<Cost> exchanges;
    for (int i = 0; i < runs; ++i) {
        std::optional<platform::office::DocumentExchange> exchange;
        exchanges.push_back(Measure([&] {
            exchange.emplace(profile + "/files");
            exchange->Import(document);
            exchange.reset();
        }));
    }
    const Cost exchange = Median(exchanges);
    platform::office::LibreOfficeConfinement confinement(profile, "");
    // Entering a namespace twice would need the rights that the first entry took away.
    const Cost officeStart = MedianInChildren(
        runs, [&] { confinement.Enter(); }, false);
    const platform::ghostscript::GhostscriptRequest request =
        platform::ghostscript::ReadGhostscriptRequest(
            {"gs", "-sOutputFile=" + out + "/_%03d.jpg", pdf});
    const Cost ghostscript = MedianInChildren(
        runs,
        [&] {
            platform::ghostscript::ConfineThisThreadTo(
                platform::ghostscript::ReachOfArguments(request));
        },
        true);
    fs::remove_all(work);

    const auto print = [](const char* what, Cost cost) {
        std::printf("%-32s %9.1f %9.1f\n", what, cost.wall, cost.cpu);
    };
    std::printf("%-32s %9s %9s\n", "step (median, microseconds)", "wall", "CPU");
    print("LibreOffice rules and folders", rules);
    print("document in", exchange);
    print("LibreOffice entering them", officeStart);
    print("Ghostscript confining itself", ghostscript);
    print("office conversion, in all",
          {rules.wall + exchange.wall + officeStart.wall + ghostscript.wall,
           rules.cpu + exchange.cpu + officeStart.cpu + ghostscript.cpu});
    print("PDF conversion, in all", ghostscript);
    return 0;
}
