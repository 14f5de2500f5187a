#pragma once
// The application object of a program of which one instance runs per key and per user, with the
// interface of QtSingleApplication that the programs' main functions use. The decision and the
// message channel are InstanceChannel's (see there for files, locking and the wire format).

#include <QApplication>
#include <QPointer>
#include <QString>

#include <memory>

class InstanceChannel;
class QWidget;

class SingleApplication final : public QApplication {
    Q_OBJECT
public:
    // Builds the QApplication from argc/argv (argc must outlive the object, as for QApplication),
    // then decides at once whether another instance with `key` runs; if not, this one becomes the
    // primary and listens for messages.
    SingleApplication(const QString& key, int& argc, char** argv);
    ~SingleApplication() override;

    // True when another instance is the primary. Decided once in the constructor.
    bool isRunning() const;

    // Sends `message` to the primary; true when it acknowledged within timeoutMs (the whole
    // exchange, in milliseconds). False on time-out, when no primary listens, and in the primary.
    // Blocks the calling thread (at most timeoutMs).
    bool sendMessage(const QString& message, int timeoutMs);

    // The window brought to the front on activateWindow() and, when activateOnMessage, on every
    // message. Not owned; a deleted window is forgotten. nullptr clears it.
    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const;

    // Where the instance's local socket and lock file live (diagnostics and tests).
    QString serverName() const;
    QString lockFileName() const;

public slots:
    // Restores the activation window if minimised, raises and activates it. Nothing without one.
    void activateWindow();

signals:
    // Primary only: a message from a later start, after the activation window was brought up.
    void messageReceived(const QString& message);

private:
    std::unique_ptr<InstanceChannel> m_channel;
    QPointer<QWidget> m_window;
    bool m_activateOnMessage = false;
};
