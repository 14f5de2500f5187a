/*
 * Wraps a QApplication around an InstanceChannel created in the constructor, so primary or
 * secondary is decided as soon as the application exists. Messages from later starts are passed on
 * as messageReceived, after optionally bringing the activation window forward.
 */
#include "singleapplication.h"

#include "instancechannel.h"

#include <QWidget>

SingleApplication::SingleApplication(const QString& key, int& argc, char** argv)
    : QApplication(argc, argv), m_channel(std::make_unique<InstanceChannel>(key)) {
    connect(m_channel.get(), &InstanceChannel::messageReceived, this,
            [this](const QString& message) {
                // The window is raised before the signal, so receivers find it already in front.
                if (m_activateOnMessage) {
                    activateWindow();
                }
                emit messageReceived(message);
            });
}

// Out of line for the unique_ptr of the incomplete InstanceChannel; it goes before the
// QApplication base, while its sockets can still be torn down cleanly.
SingleApplication::~SingleApplication() = default;

bool SingleApplication::isRunning() const {
    // A primary that could not create its lock file also reports false here.
    return !m_channel->isPrimary();
}

bool SingleApplication::sendMessage(const QString& message, int timeoutMs) {
    return m_channel->sendMessage(message, timeoutMs);
}

void SingleApplication::setActivationWindow(QWidget* window, bool activateOnMessage) {
    m_window = window;
    m_activateOnMessage = activateOnMessage;
}

QWidget* SingleApplication::activationWindow() const {
    return m_window;
}

QString SingleApplication::serverName() const {
    return m_channel->serverName();
}

QString SingleApplication::lockFileName() const {
    return m_channel->lockFileName();
}

void SingleApplication::activateWindow() {
    // Without a window set, activation does nothing; the signal is still emitted.
    if (!m_window) {
        return;
    }
    // Clears only the minimized flag, so a maximized or full-screen state is kept.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->activateWindow();
}
