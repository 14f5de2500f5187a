// The bootloader upload: Start, the three timers and the device's answers drive the upload state
// machine; the window sends what it asks for and shows its progress, errors and completion.

#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "firmwareimage.h"
#include "hid/wheelprotocol.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "updatecheck.h"

void MainWindow::on_toolButton_2_clicked() {
    if (UpdateCheck::refusedByGate(productId, recordedFirmwareVersion())) {
        QColor color(255, 0, 0);
        SetRoundCircleColor(false, color);
        return;
    }
    if (OpenTheFile() == -1) {
        return;
    }
    upload = std::make_unique<BootloaderUpload>();
    // Enter upgrade, the acceptance wait and the disabled tool buttons.
    applyUploadStep(upload->start(FirmwareImage::fromBytes(image)));
}

int MainWindow::OpenTheFile() {
    QString path;
    {
        QMutexLocker lock(&handoverMutex);
        path = imagePath;
    }
    if (path.isEmpty()) {
        return -1;
    }
    const FirmwareImage firmware = FirmwareImage::fromFile(path);
    if (firmware.status() == FirmwareImage::Status::Unreadable) {
        return -1;
    }
    // There is no checksum; at least nothing that the upload cannot cut into whole chunks ever
    // reaches the bootloader.
    if (!firmware.isValid()) {
        qDebug() << "firmware image refused: bad structure";
        QFile::remove(path);
        {
            QMutexLocker lock(&handoverMutex);
            imagePath.clear();
        }
        ui->toolButton_2->setEnabled(false);
        FlushFileTip(1);
        return -1;
    }
    image = firmware.bytes();
    ui->progressBarColor->setRange(0, image.size());
    dspEnd = firmware.dspEnd();
    QFile::remove(path);
    return 0;
}

void MainWindow::Slot_SecondCommand() {
    sendReport(BootloaderUpload::commandReport(proto::kCmdBootloader, proto::kBootEnterUpgrade));
}

int MainWindow::DSPShakeHand() {
    sendReport(BootloaderUpload::commandReport(proto::kCmdBootloader, proto::kBootDspHandshake));
    return 0;
}

int MainWindow::ARMShakeHand() {
    sendReport(BootloaderUpload::commandReport(proto::kCmdArmBootloader, proto::kBootArmHandshake));
    return 0;
}

int MainWindow::DSPbinFileSend(int nnum, int number) {
    sendReport(BootloaderUpload::chunkReport(proto::kCmdDspChunk, image, nnum, number));
    return 0;
}

int MainWindow::ARMbinFileSend(int nnum, int number) {
    sendReport(BootloaderUpload::chunkReport(proto::kCmdArmChunk, image, nnum, number));
    return 0;
}

void MainWindow::UpgradeDelayTimer() {
    if (upload) {
        applyUploadStep(upload->delayTick());
    }
}

int MainWindow::SendDSPData() {
    if (!upload) {
        return -1;
    }
    applyUploadStep(upload->dspTick());
    return 0;
}

int MainWindow::SendARMData() {
    if (!upload) {
        return -1;
    }
    applyUploadStep(upload->armTick());
    return 0;
}

void MainWindow::toolButton_clicked() {
    OpenTheFile();
}

void MainWindow::toolButton_3_clicked() {
    ARMShakeHand();
}

void MainWindow::on_Btn_test_clicked() {
    Slot_HightfrequencyData();
}

void MainWindow::Slot_HightfrequencyData() {
    if (testCountingDown ? testCounter == 0 : testCounter == 8) {
        testCountingDown = !testCountingDown;
    }
    testCounter += testCountingDown ? -1 : 1;
    QByteArray report(proto::kCommandBytes, '\0');
    report[0] = char(proto::kCommandReportId);
    report[1] = char(proto::kCmdTestReport);
    for (int i = 0; i < 9; ++i) {
        report[2 + i] = char(proto::kTestReportBytes[i]);
    }
    sendReport(report);
    qDebug() << "GameOfLED   " << testCounter;
}

void MainWindow::syncUploadTimers() {
    const auto match = [](QTimer* timer, bool active) {
        if (active && !timer->isActive()) {
            timer->start();
        } else if (!active && timer->isActive()) {
            timer->stop();
        }
    };
    match(delayTimer, upload && upload->delayTimerActive());
    match(dspSendTimer, upload && upload->dspTimerActive());
    match(armSendTimer, upload && upload->armTimerActive());
}

void MainWindow::applyUploadStep(BootloaderUpload::Step step) {
    for (const QByteArray& report : step.reports) {
        const int sent = sendReport(report);
        if (sent != 1) {
            // Not repeated, so the image would reach the device with a gap: the upload ends
            // with its stage's error rather than waiting out a stall or claiming completion.
            qDebug() << "upload report refused:" << BootloaderUpload::reportName(report)
                     << "send result" << sent;
            const BootloaderUpload::Step refused = upload->reportRefused(report);
            step.error = refused.error;
            step.complete = false;
            break;
        }
    }
    if (step.progress >= 0) {
        ui->progressBarColor->setValue(step.progress);
    }
    if (step.disableToolButtons) {
        onEditToolButton(false);
    }
    if (step.disableStart) {
        ui->toolButton_2->setEnabled(false);
    }
    // Before any box: a box runs a nested event loop, and its stage's ticks must not go on.
    syncUploadTimers();
    if (step.error != 0) {
        showUploadError(step.error);
    } else if (step.complete) {
        showCompletion();
    }
}

void MainWindow::showUploadError(int error) {
    const QString number = QString::number(error);
    if (chinese()) {
        const int result = chineseMessageBox(QStringLiteral("升级未成功，错误") + number);
        if (error == 2) {
            qDebug() << result;
        }
    } else {
        englishWarningBox(this, QStringLiteral("Error ") + number);
    }
    onExitApp();
}

void MainWindow::showCompletion() {
    QMessageBox box(QMessageBox::Information,
                    chinese() ? QStringLiteral("信息") : QStringLiteral("information"),
                    chinese() ? QStringLiteral("更新成功!") : QStringLiteral("Update Complete!"),
                    QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.button(QMessageBox::Ok)->setText(chinese() ? QStringLiteral("确定") : QStringLiteral("Ok"));
    box.exec();
    // Ok is the box's only button, so every way of closing it ends the program.
    endProcess(0);
}
