#pragma once
// Reading a child process's output in tests.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>

// Waits until the process has printed a line containing `text`; everything read so far is
// kept in *seen. False when the process ended or the time ran out first.
inline bool waitForLine(QProcess& process, const QString& text, QByteArray* seen,
                        int timeoutMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        *seen += process.readAllStandardOutput();
        if (seen->contains(text.toUtf8()))
            return true;
        if (process.state() == QProcess::NotRunning && !process.bytesAvailable())
            return false;
        process.waitForReadyRead(100);
    }
    return false;
}
