// Wrap latency seen from X: puts the pointer exactly on an edge column or row
// and times, by polling XQueryPointer, how long it stays there before the
// program under test moves it. A random wait before each sample spreads the
// samples over the phase of the program's poll. "push" is a device's push
// instead of a warp: from x = 3, XTest relative motion 8 pixels left, timed
// until the pointer leaves x = 0. With REST_MS, each push follows exactly that
// rest of the pointer instead of the random wait: long enough, the program
// under test has stopped its poll and only the barrier hit can wrap.
//
// Usage: wrap_latency left|right|top|bottom|push SAMPLES [REST_MS]   (prints one table row, ms)
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

bool PointerAt(Display* display, Window root, int x, int y) {
    Window r, child;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(display, root, &r, &child, &rx, &ry, &wx, &wy, &mask);
    // A push is timed until the pointer leaves the column.
    return rx == x && (y < 0 || ry == y);
}

double Percentile(const std::vector<double>& sorted, double p) {
    const std::size_t i = std::min(sorted.size() - 1, static_cast<std::size_t>(p * (sorted.size() - 1) + 0.5));
    return sorted[i];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s left|right|top|bottom|push SAMPLES [REST_MS]\n", argv[0]);
        return 2;
    }
    const char* edge = argv[1];
    const int samples = std::atoi(argv[2]);
    const int restMs = argc > 3 ? std::atoi(argv[3]) : -1;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 2;
    const Window root = DefaultRootWindow(display);
    const int w = DisplayWidth(display, DefaultScreen(display));
    const int h = DisplayHeight(display, DefaultScreen(display));

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> phase(0, 10000);  // microseconds
    std::uniform_int_distribution<int> along(h / 4, h * 3 / 4);
    std::vector<double> latencies;
    int timeouts = 0;

    for (int i = 0; i < samples; ++i) {
        const int wait = restMs >= 0 ? restMs * 1000 : phase(random);
        std::this_thread::sleep_for(std::chrono::microseconds(wait));
        int x = 0, y = 0;
        const int a = along(random);
        if (!std::strcmp(edge, "left"))
            x = 0, y = a;
        else if (!std::strcmp(edge, "right"))
            x = w - 1, y = a;
        else if (!std::strcmp(edge, "top"))
            x = a, y = 0;
        else if (!std::strcmp(edge, "bottom"))
            x = a, y = h - 1;

        const bool push = !std::strcmp(edge, "push");
        if (push) {
            XWarpPointer(display, None, root, 0, 0, 0, 0, 3, a);
            XSync(display, False);
            XTestFakeRelativeMotionEvent(display, -8, 0, CurrentTime);
            x = 0, y = -1;
        } else {
            XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
        }
        XSync(display, False);
        const auto start = Clock::now();
        bool moved = false;
        while (Clock::now() - start < std::chrono::seconds(1)) {
            if (!PointerAt(display, root, x, y)) {
                moved = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (!moved) {
            ++timeouts;
            continue;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }

    std::sort(latencies.begin(), latencies.end());
    double sum = 0;
    for (double l : latencies) sum += l;
    if (latencies.empty()) {
        std::printf("%-6s %5d %8s %8s %8s %8s %8s %4d\n", edge, 0, "-", "-", "-", "-", "-", timeouts);
        return 1;
    }
    std::printf("%-6s %5zu %8.2f %8.2f %8.2f %8.2f %8.2f %4d\n", edge, latencies.size(), sum / latencies.size(),
                Percentile(latencies, 0.5), Percentile(latencies, 0.9), Percentile(latencies, 0.99), latencies.back(),
                timeouts);
    XCloseDisplay(display);
    return 0;
}
