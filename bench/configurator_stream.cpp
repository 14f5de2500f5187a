// Hosts the configurator's window with the simulated wheel base streaming state reports and
// prints the process's CPU use and resident memory at chosen moments.
//
//   configurator_stream [--rate N] [--seconds S] [--report-at s1,s2,...]
// Defaults: 1000 reports per second for 60 s, reports at 5 s and 60 s.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <QDir>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "configuratormain.h"
#include "scopedbus.h"
#include "threadtimes.h"
#include "wheelbase.h"
#include "widget.h"

namespace {

// User plus system time of the whole process, every thread included; seconds and microseconds are
// summed apart and then joined, so 1 s 600000 µs user with 0 s 500000 µs system gives 2.1.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of this process's threads, split into the window's own (GUI and reader) and the
// simulated base's stream thread, which is not the configurator's cost.
struct ThreadCpu {
    double gui = 0;
    double reader = 0;
    // Every thread that is neither the main task nor named USBThread lands here, and the table
    // prints it as the base simulation's share.
    double other = 0;
};

ThreadCpu threadCpu() {
    ThreadCpu cpu;
    const QString self = threadtimes::mainTask();
    for (const auto& thread : threadtimes::all()) {
        if (thread.task == self)
            cpu.gui += thread.seconds;
        else if (thread.name == "USBThread")
            cpu.reader += thread.seconds;
        else
            cpu.other += thread.seconds;
    }
    return cpu;
}

// Reads the VmRSS line of /proc/self/status, a count in kB, and turns it into MiB: "VmRSS:   20480
// kB" gives 20.0. Gives 0 when the file cannot be opened or has no such line.
double residentMiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int rate = 1000;
    int seconds = 60;
    QList<int> reportAt = {5, 60};
    const QStringList args = app.arguments();
    // A flag counts only with a value after it, so a trailing flag is ignored; a value that fails
    // toInt becomes 0.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--rate")
            rate = args[i + 1].toInt();
        else if (args[i] == "--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == "--report-at") {
            // The list replaces the defaults: "--report-at 10,30" reports at 10 s and 30 s only.
            reportAt.clear();
            for (const QString& s : args[i + 1].split(','))
                reportAt << s.toInt();
        }
    }

    configureRuntime();
    sim::ScopedBus bus;
    auto base = std::make_shared<sim::WheelBase>();
    bus->plug(base);
    // Delivers the events already queued before the window is built.
    QCoreApplication::processEvents();

    Widget window;
    window.show();
    base->setStateRate(rate);

    QElapsedTimer clock;
    clock.start();
    const double cpuStart = cpuSeconds();
    std::printf("streaming %d state reports per second for %d s\n", rate, seconds);
    std::printf("%8s %14s %14s %10s %10s %10s %10s\n", "time s", "process %", "so far %", "GUI %",
                "reader %", "base sim %", "RSS MiB");
    std::fflush(stdout);

    double lastCpu = cpuStart;
    ThreadCpu lastThreads = threadCpu();
    qint64 lastMs = 0;
    for (int at : reportAt) {
        // Each report measures from the one before it through the last* values it shares by
        // reference with the others. Reports fire in time order whatever the list order, so the
        // defaults give rows for 0 to 5 s and 5 to 60 s.
        QTimer::singleShot(at * 1000, &app, [&, at] {
            const double cpu = cpuSeconds();
            const qint64 ms = clock.elapsed();
            const double wall = double(ms - lastMs) / 1000.0;
            // Percent of one core, so several busy threads can pass 100: 2.2 CPU seconds over a 5
            // s interval gives 44.
            const double interval = 100.0 * (cpu - lastCpu) / wall;
            const double overall = 100.0 * (cpu - cpuStart) / (double(ms) / 1000.0);
            const ThreadCpu threads = threadCpu();
            std::printf("%8d %14.2f %14.2f %10.2f %10.2f %10.2f %10.1f\n", at, interval, overall,
                        100.0 * (threads.gui - lastThreads.gui) / wall,
                        100.0 * (threads.reader - lastThreads.reader) / wall,
                        100.0 * (threads.other - lastThreads.other) / wall, residentMiB());
            std::fflush(stdout);
            lastCpu = cpu;
            lastThreads = threads;
            lastMs = ms;
        });
    }
    // Quits 10 ms after the last second so that a report at exactly that second still fires;
    // reports set later never fire.
    QTimer::singleShot(seconds * 1000 + 10, &app, &QCoreApplication::quit);
    const int result = app.exec();
    // Stops the stream once the loop has returned, before the base and the bus go out of scope.
    base->setStateRate(0);
    return result;
}
