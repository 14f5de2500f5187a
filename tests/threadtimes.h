#pragma once
// CPU time of this process's threads, read from /proc (Linux), for tests and benchmarks that
// must tell one thread's cost from another's.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVector>

#include <unistd.h>

namespace threadtimes {

struct ThreadTime {
    QString task;        // thread id; equals the process id for the main (GUI) thread
    QByteArray name;     // the thread's name (QThread sets it from the class or object name)
    double seconds = 0;  // user + system CPU time
};

inline QVector<ThreadTime> all() {
    QVector<ThreadTime> threads;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    for (const QString& task :
         QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/self/task/" + task + "/stat");
        QFile comm("/proc/self/task/" + task + "/comm");
        if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // Fields after the command name in parentheses; utime and stime are fields 14 and 15.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            continue;
        threads.append({task, comm.readAll().trimmed(),
                        (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks});
    }
    return threads;
}

inline QString mainTask() {
    return QString::number(getpid());
}

}  // namespace threadtimes
