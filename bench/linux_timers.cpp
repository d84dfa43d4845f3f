// Which platform timer costs the Linux edition less while polling: the Qt
// event loop's own timer, which the program uses, or a timerfd that the
// same loop watches. Each runs a 10 ms timer for the given seconds with an
// empty tick and reports the CPU time and context switches of the process.
//
// Usage: linux_timers qtimer|timerfd SECONDS
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

struct Usage {
    double cpuMs;
    long switches;
};

Usage Now() {
    rusage r{};
    ::getrusage(RUSAGE_SELF, &r);
    const double ms = (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
    return {ms, r.ru_nvcsw + r.ru_nivcsw};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s timerfd|qtimer SECONDS\n", argv[0]);
        return 2;
    }
    const bool timerfd = !std::strcmp(argv[1], "timerfd");
    const int seconds = std::atoi(argv[2]);
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);

    long ticks = 0;
    // The program's: a precise QTimer, as the Linux window sets it up.
    QTimer program;
    program.setTimerType(Qt::PreciseTimer);
    QObject::connect(&program, &QTimer::timeout, [&] { ++ticks; });
    // The alternative: a periodic timerfd, read on each wake-up.
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        std::uint64_t expiries = 0;
        if (::read(fd, &expiries, sizeof expiries) == sizeof expiries) ++ticks;
    });
    if (timerfd) {
        itimerspec every10ms{{0, 10000000L}, {0, 10000000L}};
        ::timerfd_settime(fd, 0, &every10ms, nullptr);
    } else {
        program.start(10);
    }
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);

    const Usage before = Now();
    app.exec();
    const Usage after = Now();
    std::printf("%-8s %6ld ticks  %8.1f ms CPU  %6ld context switches  (%.3f ms CPU per tick)\n", argv[1], ticks,
                after.cpuMs - before.cpuMs, after.switches - before.switches,
                (after.cpuMs - before.cpuMs) / static_cast<double>(ticks ? ticks : 1));
    return 0;
}
