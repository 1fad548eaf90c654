// Time from process start to the main window shown and idle, and the peak
// memory of an interactive start, side by side with a bare Qt program that
// shows an empty window of the same size (the floor). Runs its own Xvfb.
//
//   window_bench [RUNS]   (the programs are found beside this benchmark)
//
// Exits 1 when the median time is above 1.3 times the floor's.
#include "tests/support/temp_dir.hpp"
#include "tests/support/x11_session.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using varnel::test::BackgroundProcess;
using varnel::test::ScreenRect;
using varnel::test::X11Session;
using Clock = std::chrono::steady_clock;

namespace {

struct Sample {
    double milliseconds = 0;
    double processorMilliseconds = 0;
    long peakKilobytes = 0;
};

long peakMemory(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// Processor time of every thread of the process so far (the scheduler's
// own count, in nanoseconds): on a shared machine it swings far less with
// the load than the time to shown and idle does.
double processorMilliseconds(pid_t pid)
{
    double total = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream schedstat(task.path() / "schedstat");
        double nanoseconds = 0;
        if (schedstat >> nanoseconds)
            total += nanoseconds / 1e6;
    }
    return total;
}

// Starts the program and waits until its window is mapped and two grabs in
// a row show the same pixels: drawn and idle.
Sample measure(X11Session& session, const std::vector<std::string>& argv, const std::string& title,
    const std::filesystem::path& dir, ScreenRect* client = nullptr)
{
    const auto start = Clock::now();
    BackgroundProcess program(argv, dir, {"DISPLAY=" + session.display(), "QT_QPA_PLATFORM="});
    const xcb_window_t window = session.waitForWindow(title, 30);
    ScreenRect rect;
    std::vector<std::uint32_t> pixels, previous;
    session.waitFor(
        [&] {
            previous = std::move(pixels);
            pixels = session.grab(window, rect);
            return !pixels.empty() && pixels == previous;
        },
        30);
    const auto shown = Clock::now();
    if (client)
        *client = session.clientRect(window);
    Sample sample;
    sample.milliseconds = std::chrono::duration<double, std::milli>(shown - start).count();
    sample.peakKilobytes = peakMemory(program.pid());
    sample.processorMilliseconds = processorMilliseconds(program.pid());
    return sample; // the program is ended with the object
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const auto here = std::filesystem::canonical("/proc/self/exe").parent_path();
    const auto binaries = here.parent_path();
    const auto varnel = binaries / "varnel";
    const auto bare = here / "bare_window";
    X11Session session(X11Session::WindowManager::none);
    if (!session.ready()) {
        std::fprintf(stderr, "window_bench: cannot start Xvfb\n");
        return 1;
    }
    const varnel::test::TempDir folder;
    const std::filesystem::path& dir = folder.path();
    // An ordinary start: one definition whose file is under its limit.
    std::ofstream(dir / "app.log") << "log line\n";
    std::ofstream(dir / "VARNEL.INI") << "[Number]\r\nNumber=1\r\n[Files]\r\nF1=.\\app.log\r\nS1=100000\r\n";

    ScreenRect client;
    measure(session, {varnel.string()}, "Varnel  v.1.2", dir, &client); // warm the caches
    measure(session, {bare.string(), std::to_string(client.width), std::to_string(client.height)}, "bare window", dir);
    std::vector<double> ours, floor, oursProcessor, floorProcessor;
    long oursMemory = 0, floorMemory = 0;
    for (int i = 0; i < runs; ++i) {
        const Sample a = measure(session, {varnel.string()}, "Varnel  v.1.2", dir);
        const Sample b = measure(
            session, {bare.string(), std::to_string(client.width), std::to_string(client.height)}, "bare window", dir);
        ours.push_back(a.milliseconds);
        floor.push_back(b.milliseconds);
        oursProcessor.push_back(a.processorMilliseconds);
        floorProcessor.push_back(b.processorMilliseconds);
        oursMemory = std::max(oursMemory, a.peakKilobytes);
        floorMemory = std::max(floorMemory, b.peakKilobytes);
    }
    const double ratio = median(ours) / median(floor);
    std::printf("window %dx%d, %d runs each, medians:\n", client.width, client.height, runs);
    std::printf("  varnel       %7.1f ms to shown and idle, %6.1f ms of processor time, peak %6ld KiB\n", median(ours),
        median(oursProcessor), oursMemory);
    std::printf("  bare window  %7.1f ms to shown and idle, %6.1f ms of processor time, peak %6ld KiB\n", median(floor),
        median(floorProcessor), floorMemory);
    std::printf("  time ratio %.2f (target 1.30), processor time ratio %.2f, memory ratio %.2f\n", ratio,
        median(oursProcessor) / median(floorProcessor),
        static_cast<double>(oursMemory) / static_cast<double>(std::max(1L, floorMemory)));
    return ratio <= 1.3 ? 0 : 1;
}
