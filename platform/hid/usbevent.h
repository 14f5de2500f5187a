#pragma once

#include <QByteArray>
#include <QEvent>

// One input report handed from a program's reader thread to its window (both programs declare
// it the same way). Owns its copy of the report.
class USBEvent final : public QEvent {
public:
    static constexpr QEvent::Type EventType = static_cast<QEvent::Type>(QEvent::User + 25);

    explicit USBEvent(const QByteArray& data)
        : QEvent(EventType), report(data), kind(data.isEmpty() ? 0 : quint8(data.at(0))) {}
    ~USBEvent() override;

    QByteArray report;  // the 20 bytes read, zero-filled where the read was short
    quint8 kind;        // byte 0: the report identifier
};
