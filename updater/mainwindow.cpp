#include "mainwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <unistd.h>

#include "firmwareupdate.h"
#include "helptext.h"
#include "httpwindow.h"
#include "kplupdate.h"
#include "hid/devicelink.h"
#include "hid/wheelprotocol.h"
#include "progressbarwait.h"
#include "ui_mainwindow.h"
#include "hid/usbevent.h"
#include "usbthread.h"

namespace {

constexpr int kBaseProductId = 0x0522;
constexpr int kWheelProductId = 0x0524;
constexpr int kArrivalSliceMs = 100;
// A worker inside a download ends within its time-outs; the window does not wait longer.
constexpr int kWorkerStopWaitMs = 5000;

int g_buildProductId = kBaseProductId;
QString g_programFolder;

void defaultProcessEnd(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    // At once: the reader and the worker are not waited for, nothing is destroyed.
    ::_exit(code);
}

std::function<void(int)>& processEnd() {
    static std::function<void(int)> end = &defaultProcessEnd;
    return end;
}

QColor blue() {
    return QColor(0, 0, 255);
}
QColor red() {
    return QColor(255, 0, 0);
}

}  // namespace

void MainWindow::setBuildProductId(int productId) {
    g_buildProductId = productId;
}

void MainWindow::setProgramFolder(const QString& folder) {
    g_programFolder = folder;
}

void MainWindow::setProcessEnd(std::function<void(int)> end) {
    processEnd() = end ? std::move(end) : std::function<void(int)>(&defaultProcessEnd);
}

int MainWindow::chineseMessageBox(const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("信息"), text, QMessageBox::Ok,
                    nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确 定"));
    return box.exec();
}

int MainWindow::englishWarningBox(QWidget* parent, const QString& text) {
    // Asked for as Yes with the default No, Qt 5's warning() takes the pair for its old
    // two-button form and shows Yes and No. Built here so that only Yes shows; the default No is
    // none of its buttons, so no button is made the default.
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Yes,
                    parent);
    return box.exec();
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui::MainWindow) {
    vendorId = proto::kVendorId;
    productId = g_buildProductId;
    chunkSize = proto::kBootChunkBytes;

    ui->setupUi(this);

    Init_WindowTitle();
    Get_LacaelLanuage();
    replySeen = false;

    Init_AppParameter();
    Slot_CheckFile();

    arrivalOpener = std::make_unique<hid::ArrivalOpener>(vendorId, productId);
    OpenUSBHandle();
    USBRegistration();

    if (deviceFound) {
        reader = new USBThread(this, readHandle, deviceFound, this);
        reader->start(QThread::InheritPriority);
    }

    // Precise: the upload's pace is one chunk per tick, and a coarse 2 ms timer may slip.
    dspSendTimer = new QTimer(this);
    dspSendTimer->setTimerType(Qt::PreciseTimer);
    dspSendTimer->setInterval(2);
    connect(dspSendTimer, &QTimer::timeout, this, &MainWindow::SendDSPData);
    armSendTimer = new QTimer(this);
    armSendTimer->setTimerType(Qt::PreciseTimer);
    armSendTimer->setInterval(2);
    connect(armSendTimer, &QTimer::timeout, this, &MainWindow::SendARMData);
    delayTimer = new QTimer(this);
    delayTimer->setInterval(1000);
    connect(delayTimer, &QTimer::timeout, this, &MainWindow::UpgradeDelayTimer);

    // Built and kept, never started: the firmware comes by FTP.
    httpWindow = new HttpWindow(this);

    ackTimer = new QTimer(this);
    // Precise: a coarse timer may fire up to 5 % early, and the wait is a promised 10 s.
    ackTimer->setTimerType(Qt::PreciseTimer);
    ackTimer->setInterval(10000);
    connect(ackTimer, &QTimer::timeout, this, &MainWindow::Slot_ACK_TimeOut);

    waitDialog = new ProgressBarWait(this);

    worker = new FirmwareUpdate(this, this, language);
    connect(this, &MainWindow::Firmware_File_Update, worker, &FirmwareUpdate::Slot_SetStatus);
    connect(this, &MainWindow::Firmware_Update_Complete, waitDialog, &QWidget::close);
    connect(worker, &FirmwareUpdate::Get_MessageBoxType, worker,
            &FirmwareUpdate::Slot_GetMessageBox);
    connect(
        worker, &FirmwareUpdate::MessageBox_Complete, this, [](int) {}, Qt::DirectConnection);
    worker->start(QThread::InheritPriority);

    connect(this, &MainWindow::Firmware_File_Update, ackTimer, &QTimer::stop);

    if (deviceFound) {
        QTimer::singleShot(50, this, &MainWindow::on_AutoFlush);
    }
    ui->toolButton_2->setEnabled(false);

    helpText = new HelpText(this);
}

MainWindow::~MainWindow() {
    if (kplUpdate) {
        kplUpdate->Stop();
        kplUpdate->wait();
    }
    // Closed by the system rather than the close button: the threads must end before their
    // objects go with the window.
    if (reader) {
        reader->StopOrStart(false);
        reader->wait();
        delete reader;
        reader = nullptr;
    }
    worker->Stop();
    if (!worker->wait(kWorkerStopWaitMs)) {
        endProcess(0);
    }
    delete ui;
}

quint16 MainWindow::recordedFirmwareVersion() const {
    QMutexLocker lock(&handoverMutex);
    return firmwareVersion;
}

QString MainWindow::downloadedImagePath() const {
    QMutexLocker lock(&handoverMutex);
    return imagePath;
}

bool MainWindow::chinese() const {
    return language == QLocale::Chinese;
}

void MainWindow::languageBox(const QString& chineseText, const QString& englishText) {
    if (chinese()) {
        chineseMessageBox(chineseText);
    } else {
        englishWarningBox(this, englishText);
    }
}

void MainWindow::endProcess(int code) {
    processEnd()(code);
}

void MainWindow::onGuiThread(std::function<void()> change) {
    QMetaObject::invokeMethod(this, std::move(change), Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
// Window

void MainWindow::Init_WindowTitle() {
    const bool zh = QLocale().language() == QLocale::Chinese;
    QString title;
    if (productId == kBaseProductId) {
        title = zh ? QStringLiteral("基座在线更新") : QStringLiteral("BaseUpdateOnLine");
    } else if (productId == kWheelProductId) {
        title = zh ? QStringLiteral("方向盘在线更新") : QStringLiteral("WheelUpdateOnLine");
    } else {
        return;
    }
    setWindowTitle(title);
    ui->LB_VersionName->setText(title);
}

void MainWindow::Get_LacaelLanuage() {
    language = QLocale().language();
    if (chinese()) {
        ui->toolButton_2->setText(QStringLiteral("开始下载"));
        ui->TBFlush->setText(QStringLiteral("更新"));
    } else {
        ui->toolButton_2->setText(QStringLiteral("Start DownLoad"));
        ui->TBFlush->setText(QStringLiteral("Check Update"));
    }
}

void MainWindow::Init_AppParameter() {
    vendorIdText = QStringLiteral("0") + QString::number(vendorId, 16);
    productIdText = QStringLiteral("0") + QString::number(productId, 16);
    appDir = g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : g_programFolder;
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->Btn_KPL_Update->hide();
    ui->Btn_test->hide();
    ui->lineEdit->hide();
    ui->lineEdit_2->hide();
    ui->lineEdit_3->hide();
}

void MainWindow::SetRoundCircleColor(bool blclockWise, QColor& color) {
    ui->roundCircle->setClockWise(blclockWise);
    ui->roundCircle->setPieColor1Start(color);
    ui->roundCircle->setPieColor1End(color);
}

void MainWindow::onEditToolButton(bool status) {
    for (QToolButton* button : findChildren<QToolButton*>()) {
        button->setEnabled(status);
    }
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragEnabled = true;
        dragOrigin = event->pos();
    }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
    if (dragEnabled) {
        move(pos() + event->pos() - dragOrigin);
    }
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    dragEnabled = false;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
}

void MainWindow::on_toolButton_4_clicked() {
    onExitApp();
}

void MainWindow::onExitApp() {
    if (readHandle) {
        readHandle->close();
        readHandle.reset();
    }
    if (reader) {
        reader->StopOrStart(false);
        reader->quit();
    }
    worker->Stop();
    worker->quit();
    if (kplUpdate) {
        kplUpdate->Stop();
        kplUpdate->exit(0);
    }
    endProcess(0);
}

QString MainWindow::helpPicturePath() const {
    QString name;
    if (productId == kBaseProductId) {
        name = chinese() ? QStringLiteral("Base_Ch.jpg") : QStringLiteral("Base_En.jpg");
    } else if (productId == kWheelProductId) {
        name = chinese() ? QStringLiteral("Wheel_Ch.jpg") : QStringLiteral("Wheel_En.jpg");
    }
    return appDir + QStringLiteral("/file/Help/") + name;
}

void MainWindow::on_pushButton_clicked() {
    if (productId == kBaseProductId || productId == kWheelProductId) {
        helpText->onInsertTheOrvake(helpPicturePath());
    }
    helpText->show();
}

void MainWindow::Slot_RebootApp() {
    QProcess::startDetached(QCoreApplication::applicationFilePath(),
                            QCoreApplication::arguments().mid(1), QDir::currentPath());
    QCoreApplication::exit(0);
}

// ---------------------------------------------------------------------------------------------
// HID link

int MainWindow::OpenUSBHandle() {
    return useDevice(hid::openFirst(vendorId, productId));
}

int MainWindow::useDevice(const hid::OpenedDevice& device) {
    deviceFound = device.found;
    readHandle = device.readHandle;
    writeHandle = device.writeHandle;
    hid::reportOpenFailure(device);
    // The outcome is shown before its box: a box runs its own event loop, and a plug or unplug
    // handled while it is open must not be undone when it closes.
    if (deviceFound) {
        hidCaps = HidCaps();
        hidCaps.FeatureReportByteLength = device.featureReportLength;
        QColor color = blue();
        SetRoundCircleColor(true, color);
        ui->toolButton_2->setEnabled(false);
        ui->TBFlush->setEnabled(true);
        if (!writeHandle) {
            sendBusy = false;
            languageBox(QStringLiteral("打开设备失败"), QStringLiteral("Failed to open device"));
        }
        return 0;
    }

    QColor color = red();
    SetRoundCircleColor(false, color);
    onEditToolButton(false);
    languageBox(QStringLiteral("设备未找到"), QStringLiteral("Equipment not found"));
    return -1;
}

int MainWindow::USBRegistration() {
    // One plug brings a message for the USB device and one for its HID interface; both come
    // through the same notifier here.
    const bool following = hid::followDeviceChanges(this, [this](hid::DeviceChange* message) {
        long result = 0;
        nativeEvent(hid::kDeviceChangeEventType, message, &result);
    });
    if (!following) {
        qDebug() << "device notifications unavailable: plug and unplug are not followed";
    }
    return 1;
}

int MainWindow::SendDataToUsb(UCHAR WriteToDeiverBuffer[]) {
    if (!deviceFound) {
        languageBox(QStringLiteral("设备未找到"), QStringLiteral("Equipment not found"));
        return -1;
    }
    if (!writeHandle) {
        languageBox(QStringLiteral("无效的写报告句柄，可能是打开设备时失败"),
                    QStringLiteral("Failed to open device"));
        return -1;
    }
    // A command uses bytes 0..10; a shorter feature report cannot carry it.
    if (sendBusy || hidCaps.FeatureReportByteLength < proto::kCommandBytes) {
        return -1;
    }
    sendBusy = true;
    const bool accepted = writeHandle->setFeature(QByteArray(
        reinterpret_cast<const char*>(WriteToDeiverBuffer), hidCaps.FeatureReportByteLength));
    sendBusy = false;
    return accepted ? 1 : 0;
}

int MainWindow::sendReport(const QByteArray& report) {
    QByteArray buffer = report.left(qMax(hidCaps.FeatureReportByteLength, proto::kCommandBytes));
    buffer.append(QByteArray(qMax(0, hidCaps.FeatureReportByteLength - buffer.size()), '\0'));
    return SendDataToUsb(reinterpret_cast<UCHAR*>(buffer.data()));
}

void MainWindow::startReader() {
    reader = new USBThread(this, nullptr, false, nullptr);
    reader->Slot_init(this, readHandle, deviceFound);
    reader->start(QThread::InheritPriority);
}

void MainWindow::releaseReader() {
    if (!reader) {
        return;
    }
    USBThread* old = reader;
    reader = nullptr;
    // Released once it has finished; a stop wakes it at once.
    connect(old, &QThread::finished, old, &QObject::deleteLater);
    old->StopOrStart(false);
    if (old->isFinished()) {
        old->deleteLater();
    }
}

void MainWindow::slot_CloseUSBthread() {
    releaseReader();
    arrivalHandled = false;
    removalHandled = true;
    QColor color = red();
    SetRoundCircleColor(false, color);
}

char MainWindow::FirstDriveFromMask(ULONG unitmask) {
    int i = 0;
    for (; i < 26; ++i) {
        if (unitmask & (1UL << i)) {
            break;
        }
    }
    return static_cast<char>('A' + i);
}

bool MainWindow::deviceMatches(const QString& interfaceName) const {
    const int vidAt = interfaceName.indexOf(QLatin1String("VID"));
    const int pidAt = interfaceName.indexOf(QLatin1String("PID"));
    if (vidAt < 0 || pidAt < 0) {
        return false;
    }
    return interfaceName.mid(vidAt + 4, 4) == vendorIdText &&
           interfaceName.mid(pidAt + 4, 4) == productIdText;
}

void MainWindow::linkArrivedDevice(const hid::OpenedDevice& device) {
    const quint64 changesBefore = linkChanges;
    useDevice(device);
    // A plug or unplug handled while useDevice's box was open has taken the link over.
    if (linkChanges != changesBefore) {
        return;
    }
    releaseReader();
    startReader();
    // Only a device that was opened turns the disc blue and is asked for its version;
    // useDevice has already shown the box and the red disc otherwise.
    if (deviceFound) {
        QColor color = blue();
        SetRoundCircleColor(true, color);
        bool noVersion = false;
        {
            QMutexLocker lock(&handoverMutex);
            noVersion = versionText.isEmpty();
        }
        if (noVersion) {
            on_AutoFlush();
        }
    }
}

bool MainWindow::nativeEvent(const QByteArray& eventType, void* message, long* result) {
    Q_UNUSED(result);
    if (eventType != hid::kDeviceChangeEventType || !message) {
        return false;
    }
    const hid::DeviceChange change = *static_cast<const hid::DeviceChange*>(message);
    if (change.deviceType != hid::DeviceChange::DeviceInterfaceType) {
        return false;
    }

    if (change.event == hid::DeviceChange::Arrival) {
        if (arrivalHandled || !deviceMatches(change.name)) {
            return false;
        }
        qDebug() << "insert my Hid";
        arrivalHandled = true;
        removalHandled = false;
        const quint64 arrival = ++linkChanges;
        lastArrival = arrival;
        // The HID interface may appear after the USB device's message: give it time while the
        // window keeps working.
        const QDeadlineTimer settle(MainWindow::kArrivalSettleMs);
        while (!settle.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents,
                                            qMin<qint64>(kArrivalSliceMs, settle.remainingTime()));
        }
        if (lastArrival != arrival) {
            // A re-plug was handled during the wait, with a wait of its own: it links the device.
            return false;
        }
        if (linkChanges != arrival) {
            // Unplugged during the wait: there is no node to wait for, so the device is looked
            // for once, as at start.
            linkArrivedDevice(hid::openFirst(vendorId, productId));
            return false;
        }
        // udevd may not have given the user the new node yet: the device is taken once it
        // opens, or as it is when the time for that is over.
        arrivalOpener->start(
            [this](const hid::OpenedDevice& device) { linkArrivedDevice(device); });
    } else if (change.event == hid::DeviceChange::RemoveComplete) {
        if (removalHandled || !deviceMatches(change.name)) {
            return false;
        }
        qDebug() << "remove my Hid";
        ++linkChanges;
        arrivalOpener->cancel();
        releaseReader();
        arrivalHandled = false;
        removalHandled = true;
        if (readHandle) {
            readHandle->close();
            readHandle.reset();
        }
        QColor color = red();
        SetRoundCircleColor(false, color);
        ui->LB_Version->clear();
        onEditToolButton(false);
    }
    return false;
}

void MainWindow::customEvent(QEvent* event) {
    if (event->type() != USBEvent::EventType) {
        return;
    }
    auto* usbEvent = dynamic_cast<USBEvent*>(event);
    if (!usbEvent || usbEvent->kind != proto::kReplyReportId) {
        return;
    }
    const QByteArray& report = usbEvent->report;
    const quint8 command = quint8(report.at(1));
    const quint8 answer = quint8(report.at(2));

    if (command == proto::CmdVersion) {
        {
            QMutexLocker lock(&handoverMutex);
            // One check at a time: a reply is handed over only while none is pending.
            if (!versionReply.isEmpty()) {
                return;
            }
            versionReply = report;
            replySeen = true;
            firmwareVersion = quint16(quint8(report.at(proto::kVersionFirmwareOffset)) |
                                      quint8(report.at(proto::kVersionFirmwareOffset + 1)) << 8);
        }
        emit Firmware_File_Update(true);
    } else if (command == proto::kCmdBootloader || command == proto::kCmdArmBootloader) {
        if (upload) {
            applyUploadStep(upload->answer(command, answer));
        }
    }
}
