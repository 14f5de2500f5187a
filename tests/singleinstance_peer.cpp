// A program run by tst_singleinstance: one SingleApplication under the key given on the command
// line, reporting on stdout, one line each:
//   "role primary" | "role secondary"
//   "lock <path>", "server <path>"                   (both roles)
//   "ready active=<0|1> minimized=<0|1>"             primary, its window shown (minimised when
//                                                     started with --minimized)
//   "message <text>"                                 primary, a message arrived
//   "window active=<0|1> minimized=<0|1>"            primary, the window's state once it is up
//                                                     and active, or after 20 s without that
//   "sent <0|1>"                                     answer to a send command
// Commands on stdin, one a line: "send <timeoutMs> <text>" and "quit". The end of stdin quits too,
// so a peer never outlives its test.

#include "singleinstance/singleapplication.h"

#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

void say(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

QString windowState(const char* label, const QWidget& window) {
    return QStringLiteral("%1 active=%2 minimized=%3")
        .arg(QLatin1String(label))
        .arg(window.isActiveWindow() ? 1 : 0)
        .arg(window.isMinimized() ? 1 : 0);
}

// Activation reaches the window through the platform's event queue; report once it took effect.
void reportWhenActive(QWidget* window, QDeadlineTimer deadline) {
    if ((window->isActiveWindow() && !window->isMinimized()) || deadline.hasExpired()) {
        say(windowState("window", *window));
        return;
    }
    QTimer::singleShot(20, window, [window, deadline] { reportWhenActive(window, deadline); });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: singleinstance_peer <key> [--minimized]\n");
        return 2;
    }
    const QString key = QString::fromLocal8Bit(argv[1]);
    const bool minimized = argc > 2 && std::strcmp(argv[2], "--minimized") == 0;

    SingleApplication app(key, argc, argv);
    say(app.isRunning() ? QStringLiteral("role secondary") : QStringLiteral("role primary"));
    say(QStringLiteral("lock ") + app.lockFileName());
    say(QStringLiteral("server ") + app.serverName());

    QWidget window;
    QWidget other;  // holds the focus at start, so the activation window has to take it
    if (!app.isRunning()) {
        window.setWindowTitle(QStringLiteral("singleinstance_peer"));
        window.resize(200, 100);
        app.setActivationWindow(&window);
        QObject::connect(&app, &SingleApplication::messageReceived, &window,
                         [&window](const QString& message) {
                             say(QStringLiteral("message ") + message);
                             reportWhenActive(&window, QDeadlineTimer(20000));
                         });
        if (minimized) {
            window.showMinimized();
        } else {
            window.show();
        }
        other.setWindowTitle(QStringLiteral("other"));
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QCoreApplication::processEvents();
        say(windowState("ready", window));
    }

    QByteArray input;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char chunk[4096];
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got <= 0) {
            stdinNotifier.setEnabled(false);
            app.quit();
            return;
        }
        input.append(chunk, int(got));
        int end;
        while ((end = input.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(input.left(end));
            input.remove(0, end + 1);
            if (line == QLatin1String("quit")) {
                app.quit();
            } else if (line.startsWith(QLatin1String("send "))) {
                const int space = line.indexOf(QLatin1Char(' '), 5);
                const int timeoutMs = line.mid(5, space < 0 ? -1 : space - 5).toInt();
                const QString text = space < 0 ? QString() : line.mid(space + 1);
                say(QStringLiteral("sent %1").arg(app.sendMessage(text, timeoutMs) ? 1 : 0));
            }
        }
    });

    return app.exec();
}
