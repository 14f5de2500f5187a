#pragma once
// Keeping the Qt messages (qDebug and the like) of the process in tests.

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Keeps every Qt message, from any thread, while alive, and passes each on to the handler
// before it, so the test's own output still shows. One at a time.
class MessageLog final {
public:
    MessageLog() {
        QMutexLocker lock(&mutex());
        lines().clear();
        previous() = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog() { qInstallMessageHandler(previous()); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // The messages so far that contain text.
    QStringList containing(const QString& text) const {
        QMutexLocker lock(&mutex());
        return lines().filter(text);
    }

private:
    static QMutex& mutex() {
        static QMutex instance;
        return instance;
    }
    static QStringList& lines() {
        static QStringList instance;
        return instance;
    }
    static QtMessageHandler& previous() {
        static QtMessageHandler instance = nullptr;
        return instance;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        QtMessageHandler next;
        {
            QMutexLocker lock(&mutex());
            lines().append(text);
            next = previous();
        }
        if (next)
            next(type, context, text);
    }
};
