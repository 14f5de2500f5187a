/*
 * Shows one download's progress in a dialog that appears immediately; networkReplyProgress resets
 * the range and the value on each report, both cut to int.
 */
#include "progressdialog.h"

ProgressDialog::ProgressDialog(const QUrl& url, QWidget* parent) : QProgressDialog(parent) {
    setWindowTitle(tr("Download Progress"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setLabelText(tr("Downloading %1.").arg(url.toDisplayString()));
    setMinimum(0);
    setValue(0);
    setMinimumDuration(0);
}

void ProgressDialog::networkReplyProgress(qint64 bytesRead, qint64 totalBytes) {
    setMaximum(int(totalBytes));
    setValue(int(bytesRead));
}
