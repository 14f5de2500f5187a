// Hosts the configurator's window with the simulated wheel base streaming state reports and
// prints the process's CPU use and resident memory at chosen moments.
//
//   configurator_stream [--rate N] [--seconds S] [--report-at s1,s2,...]
// Defaults: 1000 reports per second for 60 s, reports at 5 s and 60 s.

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

#include "scopedbus.h"
#include "wheelbase.h"
#include "widget.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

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
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--rate")
            rate = args[i + 1].toInt();
        else if (args[i] == "--seconds")
            seconds = args[i + 1].toInt();
        else if (args[i] == "--report-at") {
            reportAt.clear();
            for (const QString& s : args[i + 1].split(','))
                reportAt << s.toInt();
        }
    }

    sim::ScopedBus bus;
    auto base = std::make_shared<sim::WheelBase>();
    bus->plug(base);
    QCoreApplication::processEvents();

    Widget window;
    window.show();
    base->setStateRate(rate);

    QElapsedTimer clock;
    clock.start();
    const double cpuStart = cpuSeconds();
    std::printf("streaming %d state reports per second for %d s\n", rate, seconds);
    std::printf("%8s %14s %14s %12s\n", "time s", "cpu % of core", "cpu % so far", "RSS MiB");
    std::fflush(stdout);

    double lastCpu = cpuStart;
    qint64 lastMs = 0;
    for (int at : reportAt) {
        QTimer::singleShot(at * 1000, &app, [&, at] {
            const double cpu = cpuSeconds();
            const qint64 ms = clock.elapsed();
            const double interval = 100.0 * (cpu - lastCpu) / (double(ms - lastMs) / 1000.0);
            const double overall = 100.0 * (cpu - cpuStart) / (double(ms) / 1000.0);
            std::printf("%8d %14.2f %14.2f %12.1f\n", at, interval, overall, residentMiB());
            std::fflush(stdout);
            lastCpu = cpu;
            lastMs = ms;
        });
    }
    QTimer::singleShot(seconds * 1000 + 10, &app, &QCoreApplication::quit);
    const int result = app.exec();
    base->setStateRate(0);
    return result;
}
