/*
 * Runs the updater's worker thread and its message helpers. run() polls a request flag every 10 ms
 * and, when it is set, calls the window's version check on the worker thread. The slots turn
 * message numbers into Chinese or English texts and show them in boxes. The two atomic flags are
 * the state shared between threads: Slot_SetStatus and Stop may be called from any thread while
 * run() reads them.
 */
#include "firmwareupdate.h"

#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "mainwindow.h"

FirmwareUpdate::FirmwareUpdate(MainWindow* window, QObject* parent, int language)
    : QThread(parent), window(window), language(language) {}

FirmwareUpdate::~FirmwareUpdate() {
    // Stop must come before wait: with running still true, run() would keep looping and wait()
    // would not return.
    Stop();
    wait();
}

QString FirmwareUpdate::messageText(int type, bool chinese) {
    switch (type) {
        case 0:
            return chinese ? QStringLiteral("版本错误") : QStringLiteral("Version of the error");
        case 1:
        // Types 1 and 4 share one text.
        case 4:
            return chinese ? QStringLiteral("请检查网络")
                           : QStringLiteral("checking your netWork,And Restart!");
        case 2:
            return chinese ? QStringLiteral("是否更新新版本？")
                           : QStringLiteral("new firmware,updata or not？");
        case 3:
            return chinese ? QStringLiteral("当前固件为最新固件")
                           : QStringLiteral("The current firmware is the latest firmware");
        case 5:
            return chinese ? QStringLiteral("检测到新固件,请点击开始下载按钮")
                           : QStringLiteral(
                                 " New firmware detected, please click the Start Download button");
        case 6:
            return chinese ? QStringLiteral("更新失败") : QStringLiteral("Update failed");
        default:
            return QString();
    }
}

void FirmwareUpdate::Slot_SetStatus(bool status) {
    requestPending = status;
}

void FirmwareUpdate::Stop() {
    running = false;
}

bool FirmwareUpdate::Slot_GetStatus() {
    running = false;
    return false;
}

void FirmwareUpdate::Slot_EmitMessageSignals(int type) {
    emit Get_MessageBoxType(type);
}

// Blocks in the modal box until it is closed; MessageBox_Complete is emitted even when the type
// has no text and nothing is shown.
int FirmwareUpdate::Slot_GetMessageBox(int type) {
    const QString text = messageText(type, language == QLocale::Chinese);
    if (!text.isEmpty()) {
        if (language == QLocale::Chinese) {
            MainWindow::chineseMessageBox(text);
        } else {
            QMessageBox::information(nullptr, QStringLiteral("information"), text);
        }
    }
    emit MessageBox_Complete(type);
    return type;
}

void FirmwareUpdate::Slot_FlushInformationTip(bool num) {
    const bool chinese = language == QLocale::Chinese;
    const QString text =
        num ? (chinese ? QStringLiteral("更新成功") : QStringLiteral("Update is Successful"))
            : (chinese ? QStringLiteral("更新失败") : QStringLiteral("Update failed"));
    if (chinese) {
        MainWindow::chineseMessageBox(text);
    } else {
        MainWindow::englishWarningBox(nullptr, text);
    }
}

void FirmwareUpdate::run() {
    while (running) {
        msleep(10);
        // exchange(false) takes the request and clears it in one step, so a request set once
        // starts exactly one check. Testing running again skips the check when Stop came during
        // the sleep.
        if (running && requestPending.exchange(false)) {
            window->Slot_GetRobotVersion(true);
        }
    }
}
