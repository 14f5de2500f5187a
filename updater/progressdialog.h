#pragma once

#include <QProgressDialog>
#include <QUrl>

// The progress of one HTTP download: title "Download Progress", label "Downloading <url>.",
// shown at once. GUI thread.
class ProgressDialog final : public QProgressDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(const QUrl& url, QWidget* parent = nullptr);

public slots:
    // Maximum = totalBytes, then value = bytesRead (both narrowed to int).
    void networkReplyProgress(qint64 bytesRead, qint64 totalBytes);
};
