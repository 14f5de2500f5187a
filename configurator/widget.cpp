/*
 * Implements the configurator's main window: the constructor builds the form, its validators, the
 * profile helpers and the timers, then opens the wheel base and starts a USBThread reader that
 * posts each input report back as a USBEvent. customEvent keeps the latest state report for the 50
 * ms state timer and stores listed replies for the 100 ms reply timer. Device-change messages
 * reach nativeEvent through followDeviceChanges. An arrival goes through the ArrivalOpener to
 * linkArrivedDevice, which replaces the reader and handles. A removal goes to slot_CloseUSBthread,
 * which clears the display, ends the reader and drops its queued reports. The frameless window is
 * dragged by pressing on labels, tracked by eventFilter and the mouse handlers.
 */
#include "widget.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QIntValidator>
#include <QResizeEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "gaugesimple.h"
#include "hid/devicelink.h"
#include "hid/wheelprotocol.h"
#include "inifile.h"
#include "roundcircle.h"
#include "txtfile.h"
#include "ui_widget.h"
#include "hid/usbevent.h"
#include "usbthread.h"

namespace {

// Lamp style sheets shared by the link lamps and the heartbeat; grey is the off state that every
// lamp returns to when the link is lost or carries no reports.
const QString kLampGrey = QStringLiteral("image: url(://LedGrayThree.png);");
const QString kLampBlue = QStringLiteral("image: url(://LedBlueThree.png);");
const QString kLampGreen = QStringLiteral("image: url(://LedGreenThree.png);");
// Off state for the button and status lamps, applied to both lists when the link closes.
const QString kButtonLampGrey =
    QStringLiteral("color: rgb(255, 255, 255);image: url(://LEDGrayG.png);");

// Commands whose replies are kept for the decoder.
constexpr std::array<quint8, 11> kStoredReplies = {0x01, 0x02, 0x04, 0x05, 0x06, 0x07,
                                                   0x08, 0x09, 0x0A, 0x0B, 0x10};

// Gives a Chinese sentence for the permission, missing-device and busy errors when chinese is
// true. Any other error, and every error when chinese is false, falls through to the C library
// text.
QString openErrorText(int error, bool chinese) {
    if (chinese) {
        switch (error) {
            case EACCES:
            case EPERM:
                return QStringLiteral("没有访问权限");
            case ENOENT:
            case ENODEV:
            case ENXIO:
                return QStringLiteral("设备已不存在");
            case EBUSY:
                return QStringLiteral("设备正被占用");
            default:
                break;
        }
    }
    // strerror returns text in the C locale's encoding, so it is converted from the local 8-bit
    // encoding rather than from UTF-8.
    return QString::fromLocal8Bit(std::strerror(error));
}

// What keeps a found base from being used, one sentence each in the window's language; none
// when it can be used.
QStringList unusableReasons(const hid::OpenedDevice& device, bool chinese) {
    // A base that was not found yields an empty list, the same result as a usable one.
    QStringList reasons;
    if (!device.found)
        return reasons;
    // Appends one sentence of the form "<what failed>: <error text>.", with a full-width colon and
    // stop in Chinese.
    const auto openFailure = [&](const char* english, const char* chineseText, int error) {
        reasons << (chinese ? QStringLiteral("%1：%2。") : QStringLiteral("%1: %2."))
                       .arg(chinese ? QString::fromUtf8(chineseText) : QString(english),
                            openErrorText(error, chinese));
    };
    // When both opens failed with the same error, one sentence replaces two. For example, both
    // failing with EACCES gives only "It cannot be opened: …" instead of separate read and write
    // lines.
    if (!device.readHandle && !device.writeHandle && device.readError == device.writeError) {
        openFailure("It cannot be opened", "无法打开", device.readError);
    } else {
        if (!device.readHandle)
            openFailure("It cannot be opened for reading", "无法以读方式打开", device.readError);
        if (!device.writeHandle)
            openFailure("It cannot be opened for writing", "无法以写方式打开", device.writeError);
    }
    // A descriptor error suppresses the length check. The length is judged only when at least one
    // handle opened.
    if (!device.descriptorError.isEmpty()) {
        reasons << (chinese ? QStringLiteral("报告描述符不可用：%1。")
                            : QStringLiteral("Its report descriptor cannot be used: %1."))
                       .arg(device.descriptorError);
    } else if ((device.readHandle || device.writeHandle) &&
               device.featureReportLength < proto::kCommandBytes) {
        reasons << (chinese ? QStringLiteral("特征报告只有 %1 字节，命令需要 %2 字节。")
                            : QStringLiteral("Its feature report holds %1 bytes; a command "
                                             "needs %2."))
                       .arg(device.featureReportLength)
                       .arg(proto::kCommandBytes);
    }
    return reasons;
}

}  // namespace

// setupUi must run before anything touches ui members. Init_installEventFilter also reaches every
// tool button and label through findChildren.
Widget::Widget(QWidget* parent) : QWidget(parent), ui(new Ui::Widget) {
    vendorId = proto::kVendorId;
    productId = proto::kWheelBaseProductId;

    ui->setupUi(this);
    Init_installEventFilter();

    // Same-object connection, so every emitted version is checked at once on the GUI thread.
    connect(this, &Widget::ServoVersion, this, &Widget::slot_VersionCheck);

    // QString::number gives lower-case hex with no padding; one "0" is prefixed. deviceMatches
    // compares this text against the four characters after "PID", so a product id of 0x5a1 gives
    // "05a1".
    productIdText = "0" + QString::number(productId, 16);

    translator = new QTranslator(this);
    qApp->installTranslator(translator);
    ui->retranslateUi(this);

    // Ranges: angle 0..1600, axis limits 0..4095, total force -100..100, percentages 0..100, game
    // effects 0..200. Input outside them cannot be typed into the edits.
    angleValidator = new QIntValidator(0, 1600, this);
    ui->lineStreeingAngle->setValidator(angleValidator);
    axisLimitValidator = new QIntValidator(0, 4095, this);
    for (QLineEdit* edit :
         {ui->lineFriction_2, ui->lineFriction_3, ui->lineFriction_4, ui->lineFriction_5,
          ui->lineFriction_6, ui->lineFriction_7, ui->lineFriction_8, ui->lineFriction_9,
          ui->lineFriction_10, ui->lineFriction_11, ui->lineFriction_12, ui->lineFriction_13})
        edit->setValidator(axisLimitValidator);
    totalForceValidator = new QIntValidator(-100, 100, this);
    ui->lineGramFreeBack->setValidator(totalForceValidator);
    percentValidator = new QIntValidator(0, 100, this);
    for (QLineEdit* edit : {ui->lineJump, ui->lineDamping, ui->lineInertia, ui->lineFriction,
                            ui->lineGramFreeBack_Flider})
        edit->setValidator(percentValidator);
    gameValidator = new QIntValidator(0, 200, this);
    for (QLineEdit* edit :
         {ui->lineGamesJump, ui->lineGamesDamping, ui->lineGamesconstant, ui->lineGamesFriction,
          ui->lineGamesInertia, ui->lineGamesSinOne, ui->lineGamesSinTwo, ui->lineGamesSinThree})
        edit->setValidator(gameValidator);

    // Both helpers are children of the window; the destructor deletes them explicitly, and
    // deleting a child first removes it from its parent, so they are not deleted twice.
    iniFile = new IniFile(this);
    txtFile = new TxtFile(this);
    // The helpers are widgets without content; left visible they would sit over the top-left
    // corner of the page and swallow its clicks.
    iniFile->hide();
    txtFile->hide();
    txtFile->JudgmentFile(programFolder() + "/ini", "Null");
    // Copies the default data.ini out of the resources only when the file is absent; an existing
    // profile is never overwritten.
    TxtAndIniFile(programFolder() + "/ini", "data.ini");

    // With no title bar, the window is moved only by the drag handling in the mouse handlers.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    ui->lineGramFreeBack->setFocus(Qt::OtherFocusReason);
    profilePath = programFolder() + "/ini/data.ini";

    // One phase per second; startHeartbeat decides whether it runs.
    linkLampTimer = new QTimer(this);
    linkLampTimer->setInterval(1000);
    connect(linkLampTimer, &QTimer::timeout, this, &Widget::usbStatuLedShow);

    // Created before USBRegistration, because an arrival message handled by nativeEvent calls
    // start on it.
    arrivalOpener = std::make_unique<hid::ArrivalOpener>(vendorId, productId);
    // Fills deviceFound, both handles and hidCaps before the reader below takes readHandle.
    OpenUSBHandle();
    USBRegistration();

    ListOfSliderAndLine();
    ProgressToLinedata();

    replyPending.fill(false);

    // Created even when no base was found; with no handle it waits without reading until a later
    // link gives it one.
    reader = new USBThread(this, readHandle, deviceFound, this);
    reader->start(QThread::InheritPriority);

    // Not started here: the first reply in customEvent or linkArrivedDevice starts it, so replies
    // within one 100 ms tick are decoded together.
    replyTimer = new QTimer(this);
    replyTimer->setInterval(100);
    connect(replyTimer, &QTimer::timeout, this, &Widget::ReadReportBufferToSetGames);
    // Runs from the start, redrawing from lastStateReport every 50 ms.
    stateTimer = new QTimer(this);
    stateTimer->setInterval(50);
    connect(stateTimer, &QTimer::timeout, this, &Widget::ReadBufferToZreoOneReport);
    stateTimer->start();
    // Both send timers tick every 500 ms once started; their slots return -1 until armed.
    machinerySendTimer = new QTimer(this);
    machinerySendTimer->setInterval(500);
    connect(machinerySendTimer, &QTimer::timeout, this, &Widget::SetSendMachineryData);
    gamesSendTimer = new QTimer(this);
    gamesSendTimer->setInterval(500);
    connect(gamesSendTimer, &QTimer::timeout, this, &Widget::SetSendGamesData);

    ui->ForceFeedback->hide();

    // Asks the base for its stored settings at start; the replies come back through the reader and
    // the reply timer.
    readRequest = proto::kReadRequest;
    ReadOrSaveValue();

    ui->frame_16->hide();
    ui->labelJump_2->hide();
    ui->tBtn_ReadFile->hide();
    ui->stackedWidget->setCurrentIndex(0);

    ui->progressBar_2->setTitle(tr("Y"));
    ui->progressBar->setTitle(tr("X"));
    ui->progressBar_3->setTitle(tr("Z"));
    ui->progressBar_4->setTitle(tr("RX"));
    ui->progressBar_5->setTitle(tr("RY"));
    ui->progressBar_6->setTitle(tr("RZ"));

    Slot_ReadFileCombined();

    Slot_Help(true);

    for (QWidget* hidden :
         {static_cast<QWidget*>(ui->frame_5), static_cast<QWidget*>(ui->frame_6),
          static_cast<QWidget*>(ui->frame_8), static_cast<QWidget*>(ui->frame_10),
          static_cast<QWidget*>(ui->frame_12), static_cast<QWidget*>(ui->frame_14),
          static_cast<QWidget*>(ui->frame), static_cast<QWidget*>(ui->Factory_wait),
          static_cast<QWidget*>(ui->label_35), static_cast<QWidget*>(ui->label_36),
          static_cast<QWidget*>(ui->colorComboBox3), static_cast<QWidget*>(ui->colorComboBox_29),
          static_cast<QWidget*>(ui->comboBox), static_cast<QWidget*>(ui->label_46),
          static_cast<QWidget*>(ui->LB_Help), static_cast<QWidget*>(ui->SwitchHelp)})
        hidden->hide();
}

// The reader is stopped and joined first, so it no longer posts events or reads the handle while
// the members below are destroyed.
Widget::~Widget() {
    stopReader();
    delete angleValidator;
    delete axisLimitValidator;
    delete totalForceValidator;
    delete percentValidator;
    delete gameValidator;
    delete translator;
    delete txtFile;
    delete iniFile;
    delete replyTimer;
    delete linkLampTimer;
    delete stateTimer;
    delete machinerySendTimer;
    delete gamesSendTimer;
    // The form is a plain object, not a QObject child, so it is deleted last by hand.
    delete ui;
}

QString Widget::programFolder() const {
    return QCoreApplication::applicationDirPath();
}

// ---------------------------------------------------------------------------------------------
// Device link

int Widget::OpenUSBHandle() {
    // The start-up path and the arrival path share useDevice, so both set the link state the same
    // way.
    return useDevice(hid::openFirst(vendorId, productId));
}

// hidCaps is reset before the new length is stored, so a length from an earlier base cannot carry
// over.
int Widget::useDevice(const hid::OpenedDevice& device) {
    deviceFound = device.found;
    readHandle = device.readHandle;
    writeHandle = device.writeHandle;
    hid::reportOpenFailure(device);
    if (deviceFound) {
        hidCaps = HidCaps();
        hidCaps.FeatureReportByteLength = device.featureReportLength;
        // Heartbeat first, then the explanation box, which is queued and appears only once the
        // event loop runs.
        startHeartbeat();
        tellUnusableBase(device);
        return 0;
    }

    setLinkLamps(kLampGrey);
    return -1;
}

// Gates both SendDataToUsb and the heartbeat; a found base with no write handle or a short feature
// report counts as no link.
bool Widget::linkCarriesReports() const {
    // A command uses bytes 0..10; a shorter feature report cannot carry it.
    return deviceFound && writeHandle && hidCaps.FeatureReportByteLength >= proto::kCommandBytes;
}

void Widget::startHeartbeat() {
    if (linkCarriesReports()) {
        linkLampTimer->start();
        return;
    }
    // A green lamp would claim a link that no report crosses.
    linkLampTimer->stop();
    setLinkLamps(kLampGrey);
}

// Called only for a found base.
void Widget::tellUnusableBase(const hid::OpenedDevice& device) {
    const bool chinese = QLocale().language() == QLocale::Chinese;
    const QStringList reasons = unusableReasons(device, chinese);
    // Queued like the boxes, so they keep their order: a base that is usable now ends the word
    // on an earlier plug.
    if (reasons.isEmpty()) {
        // An empty list means the base is usable. The queued close runs after any box-opening
        // lambda queued on an earlier plug, so that box is closed rather than left open.
        QTimer::singleShot(0, this, [this] {
            if (unusableBaseBox)
                unusableBaseBox->close();
        });
        return;
    }
    QString text = (chinese ? QStringLiteral("在 %1 找到了基座，但无法使用。")
                            : QStringLiteral("The wheel base was found at %1 but cannot be used."))
                       .arg(device.path);
    text += "\n" + reasons.join("\n");
    // Adds the install hint only when opening failed for lack of access.
    if (device.accessDenied())
        text += chinese ? QStringLiteral(
                              "\n\n需要安装访问规则 udev/70-torvake.rules，见 README.md "
                              "中的“Access to the devices”。")
                        : QStringLiteral(
                              "\n\nThe access rule udev/70-torvake.rules is needed: see "
                              "\"Access to the devices\" in README.md.");
    // Shown once the event loop runs, so a base present at start neither holds up the start nor
    // shows its box before the window.
    QTimer::singleShot(0, this, [this, chinese, text] {
        if (unusableBaseBox)
            unusableBaseBox->close();
        // WA_DeleteOnClose frees the box when it closes, and the QPointer then reads null, so a
        // later close or replace skips it. open() is window-modal and returns at once.
        auto* box = new QMessageBox(QMessageBox::Warning,
                                    chinese ? QStringLiteral("信息") : QStringLiteral("Warning"),
                                    text, QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        unusableBaseBox = box;
        box->open();
    });
}

// The callback hands each change to nativeEvent as if it came from the window system; the result
// value is discarded.
int Widget::USBRegistration() {
    // Fed to nativeEvent as the window's device-change message would be.
    const bool following = hid::followDeviceChanges(this, [this](hid::DeviceChange* message) {
        long result = 0;
        nativeEvent(hid::kDeviceChangeEventType, message, &result);
    });
    if (!following)
        qDebug() << "RegisterDeviceNotification failed: device notifications unavailable";
    return 1;
}

// The buffer must hold at least FeatureReportByteLength bytes, since that many are copied from it.
// sendBusy makes a call arriving while a write is running return -1 instead of starting a second
// one.
int Widget::SendDataToUsb(UCHAR WriteToDeiverBuffer[]) {
    if (!linkCarriesReports() || sendBusy)
        return -1;
    sendBusy = true;
    const bool accepted = writeHandle->setFeature(QByteArray(
        reinterpret_cast<const char*>(WriteToDeiverBuffer), hidCaps.FeatureReportByteLength));
    sendBusy = false;
    return accepted ? 1 : 0;
}

// Copies exactly 12 bytes, so the buffer must hold at least that many; no length or busy check
// applies here.
int Widget::SendDataToUsbByFrame(UCHAR WriteToDeiverBuffer[]) {
    if (writeHandle)
        writeHandle->write(QByteArray(reinterpret_cast<const char*>(WriteToDeiverBuffer), 12));
    return 0;
}

void Widget::TimerStatius(bool blset) {
    if (blset)
        replyTimer->start();
    else
        replyTimer->stop();
}

void Widget::setLinkLamps(const QString& sheet) {
    ui->label_54->setStyleSheet(sheet);
    ui->label_56->setStyleSheet(sheet);
    ui->label_62->setStyleSheet(sheet);
}

// The rows are the four lamp columns, each shown on three labels.
void Widget::usbStatuLedShow() {
    const std::array<std::array<QLabel*, 3>, 4> lamps = {{
        {ui->label_47, ui->label_125, ui->label_49},
        {ui->label_50, ui->label_59, ui->label_60},
        {ui->label_51, ui->label_58, ui->label_61},
        {ui->label_54, ui->label_56, ui->label_62},
    }};
    // Phases 0..2 run a blue light along lamps 1..3; phase 3 shows the link lamp green.
    for (int lamp = 0; lamp < 4; ++lamp) {
        QString sheet = kLampGrey;
        if (linkLampPhase == 3 && lamp == 3)
            sheet = kLampGreen;
        else if (linkLampPhase == lamp && lamp < 3)
            sheet = kLampBlue;
        for (QLabel* label : lamps[lamp])
            label->setStyleSheet(sheet);
    }
    // Four ticks of one second make a 4 s cycle: for example phase 1 turns row 1 blue and every
    // other row grey, and phase 3 turns row 3 green.
    linkLampPhase = (linkLampPhase + 1) % 4;
}

// removalHandled makes nativeEvent ignore repeated removal messages; clearing arrivalHandled lets
// the next matching arrival through.
void Widget::slot_CloseUSBthread() {
    arrivalHandled = false;
    removalHandled = true;
    deviceFound = false;
    replyTimer->stop();
    stateTimer->stop();
    linkLampTimer->stop();
    setLinkLamps(kLampGrey);
    ui->label_16->setText("0");
    ui->label_33->setText("0");
    for (GaugeSimple* gauge : {ui->progressBar, ui->progressBar_2, ui->progressBar_3,
                               ui->progressBar_4, ui->progressBar_5, ui->progressBar_6})
        gauge->setValue(0);
    for (QLabel* lamp : buttonLampList)
        lamp->setStyleSheet(kButtonLampGrey);
    for (QLabel* lamp : statusLampList)
        lamp->setStyleSheet(kButtonLampGrey);
    // A reset the base can no longer acknowledge.
    ui->Factory_wait->hide();
    // The last state is the old link's: decoded again after the next plug, it would show
    // buttons released long ago as pressed. Reports of the old link still on their way go too;
    // a streaming base keeps the reader posting until it has stopped, so wait for that first.
    lastStateReport.clear();
    if (reader) {
        // deviceFound was just cleared, so this is StopOrStart(false), which ends the reader's
        // run. wait() returns once run has returned. The thread object stays until stopReader
        // deletes it on the next arrival or in the destructor.
        reader->StopOrStart(deviceFound);
        reader->wait();
    }
    // Done after the wait, when the finished reader can post nothing more, so no report of the old
    // link reaches customEvent.
    QCoreApplication::removePostedEvents(this, USBEvent::EventType);
}

// Slot_init leaves the reader without a handle when readHandle is null, so a base that could not
// be opened for reading gives a reader that waits.
void Widget::startReader() {
    reader = new USBThread(this, nullptr, false, this);
    reader->Slot_init(this, readHandle, deviceFound);
    reader->start(QThread::InheritPriority);
}

// Stop, wait, then delete: deleting a QThread whose run has not returned aborts the program.
void Widget::stopReader() {
    if (!reader)
        return;
    reader->StopOrStart(false);
    reader->wait();
    delete reader;
    reader = nullptr;
}

// Only USBEvents posted by the reader are handled; other custom events are ignored.
void Widget::customEvent(QEvent* event) {
    if (event->type() != USBEvent::EventType)
        return;
    auto* usbEvent = dynamic_cast<USBEvent*>(event);
    if (!usbEvent)
        return;
    // Only the newest state report is kept; the 50 ms state timer decodes whatever is here at its
    // tick.
    if (usbEvent->kind == proto::kStateReportId) {
        lastStateReport = usbEvent->report;
    } else if (usbEvent->kind == proto::kReplyReportId) {
        // The command is byte 1. A report shorter than two bytes counts as command 0, which is not
        // stored but still starts the timer.
        const quint8 command = usbEvent->report.size() > 1 ? quint8(usbEvent->report.at(1)) : 0;
        if (std::find(kStoredReplies.begin(), kStoredReplies.end(), command) !=
            kStoredReplies.end()) {
            replyStore[command] = usbEvent->report;
            replyPending[command] = true;
        }
        // Replies arriving within 100 ms of the first are decoded together.
        if (!replyTimer->isActive())
            replyTimer->start();
    }
}

// The four characters after "VID" and "PID" skip the separator that follows each tag: a name
// containing "VID_0483&PID_05a1" matches when productIdText is "05a1". The comparison is
// case-sensitive.
bool Widget::deviceMatches(const QString& interfaceName) const {
    const int vidAt = interfaceName.indexOf("VID");
    const int pidAt = interfaceName.indexOf("PID");
    if (vidAt < 0 || pidAt < 0)
        return false;
    return interfaceName.mid(vidAt + 4, 4) == QLatin1String("0483") &&
           interfaceName.mid(pidAt + 4, 4) == productIdText;
}

// The old reader must end before useDevice replaces the handles it reads from. The new reader then
// starts with the new readHandle.
void Widget::linkArrivedDevice(const hid::OpenedDevice& device) {
    stopReader();
    useDevice(device);
    startReader();
    replyTimer->start();
    stateTimer->start();
    // Repeats the start-up read request, so the form shows the settings of the base just plugged
    // in.
    readRequest = proto::kReadRequest;
    ReadOrSaveValue();
    startHeartbeat();
}

// Every path returns false, so Qt goes on with its own handling of the message.
bool Widget::nativeEvent(const QByteArray& eventType, void* message, long* result) {
    Q_UNUSED(result);
    if (eventType != hid::kDeviceChangeEventType || !message)
        return false;
    const auto* change = static_cast<const hid::DeviceChange*>(message);
    if (change->deviceType != hid::DeviceChange::DeviceInterfaceType)
        return false;

    if (change->event == hid::DeviceChange::Arrival) {
        // Only the first matching arrival after a removal is acted on; further arrival messages
        // for the same base are ignored until removal clears the flag.
        if (arrivalHandled || !deviceMatches(change->name)) {
            qDebug() << "检测到的有HID设备插入，但不是特定的";
            return false;
        }
        arrivalHandled = true;
        removalHandled = false;
        // udevd may not have given the user the new node yet: the link comes up once it opens,
        // or as it is when the time for that is over.
        arrivalOpener->start(
            [this](const hid::OpenedDevice& device) { linkArrivedDevice(device); });
    } else if (change->event == hid::DeviceChange::RemoveComplete) {
        if (removalHandled || !deviceMatches(change->name)) {
            qDebug() << "检测到的有HID设备拔出，但不是特定的";
            return false;
        }
        // Cancelled first so that an open still pending cannot bring the link up after the base is
        // gone.
        arrivalOpener->cancel();
        slot_CloseUSBthread();
        qDebug() << "检测到的特定HID设备拔出";
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Profiles

int Widget::TxtAndIniFile(QString stDirPath, QString stFileName) {
    // Always returns 0, whether the file existed, was copied or could not be copied.
    const QString path = stDirPath + "/" + stFileName;
    if (QFileInfo::exists(path))
        return 0;
    // A copy taken from the resources is read-only.
    if (QFile::copy("://" + stFileName, path))
        QFile::setPermissions(
            path, QFile::permissions(path) | QFileDevice::WriteOwner | QFileDevice::ReadOwner);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Window

void Widget::Slot_CloseApplication() {
    // The read handle is closed before std::exit, which ends the process without returning to the
    // event loop.
    if (readHandle) {
        readHandle->close();
        readHandle.reset();
    }
    std::exit(0);
}

// The three ValueSet buttons show page 0, toolButton 4/7/9 page 1 and toolButton 6/8/10 page 2.
void Widget::on_ValueSet_clicked() {
    ui->stackedWidget->setCurrentIndex(0);
}
void Widget::on_ValueSet_2_clicked() {
    ui->stackedWidget->setCurrentIndex(0);
}
void Widget::on_ValueSet_3_clicked() {
    ui->stackedWidget->setCurrentIndex(0);
}
void Widget::on_toolButton_4_clicked() {
    ui->stackedWidget->setCurrentIndex(1);
}
void Widget::on_toolButton_7_clicked() {
    ui->stackedWidget->setCurrentIndex(1);
}
void Widget::on_toolButton_9_clicked() {
    ui->stackedWidget->setCurrentIndex(1);
}
void Widget::on_toolButton_6_clicked() {
    ui->stackedWidget->setCurrentIndex(2);
}
void Widget::on_toolButton_8_clicked() {
    ui->stackedWidget->setCurrentIndex(2);
}
void Widget::on_toolButton_10_clicked() {
    ui->stackedWidget->setCurrentIndex(2);
}

// Makes the window see mouse events of these children before they do, so eventFilter can decide
// whether a press may drag the window.
void Widget::Init_installEventFilter() {
    ui->CB_ReadFile->installEventFilter(this);
    ui->colorComboBox->installEventFilter(this);
    ui->colorComboBox_2->installEventFilter(this);
    for (QSlider* slider : machinerySliderList)
        slider->installEventFilter(this);
    for (QLineEdit* edit : machineryEditList)
        edit->installEventFilter(this);
    for (QLineEdit* edit : gameEditList)
        edit->installEventFilter(this);
    for (QSlider* slider : gameSliderList)
        slider->installEventFilter(this);
    for (QToolButton* button : findChildren<QToolButton*>())
        button->installEventFilter(this);
    for (QLabel* label : findChildren<QLabel*>())
        label->installEventFilter(this);
}

// Never consumes an event. A left-button press or move on a label allows dragging; on a combo box,
// tool button, line edit or slider it forbids it. On a release buttons() no longer holds the left
// button, so releases change nothing here.
bool Widget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons() != Qt::LeftButton)
                break;
            if (qobject_cast<QComboBox*>(watched) || qobject_cast<QToolButton*>(watched) ||
                qobject_cast<QLineEdit*>(watched) || qobject_cast<QSlider*>(watched))
                dragEnabled = false;
            else if (qobject_cast<QLabel*>(watched))
                dragEnabled = true;
            break;
        }
        default:
            break;
    }
    return false;
}

void Widget::mousePressEvent(QMouseEvent* event) {
    // A press reaching the window itself enables dragging only for the left button; dragOrigin is
    // in window coordinates.
    dragEnabled = event->button() == Qt::LeftButton;
    dragOrigin = event->pos();
}

// The window moves by the cursor's offset from dragOrigin: a press at (10,10) followed by a move
// to (15,12) shifts it by (5,2). Because the window follows the cursor, the press point stays
// under it.
void Widget::mouseMoveEvent(QMouseEvent* event) {
    if (dragEnabled)
        move(pos() + (event->pos() - dragOrigin));
}

void Widget::mouseReleaseEvent(QMouseEvent* event) {
    Q_UNUSED(event);
    dragEnabled = false;
}

void Widget::mouseDoubleClickEvent(QMouseEvent* event) {
    Q_UNUSED(event);
}

// Escape closes the read handle and leaves the event loop; Return or Enter sends the values from
// the edits.
void Widget::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (readHandle) {
            readHandle->close();
            readHandle.reset();
        }
        QCoreApplication::quit();
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Slot_SengDataFromkeyPressEvent();
    }
}

// Only logs the new size; the layout is not changed here.
void Widget::resizeEvent(QResizeEvent* event) {
    qDebug() << "width:::::  " << event->size().width();
    qDebug() << "height:::::  " << event->size().height();
}

// When shrinking, grandchildren are scaled before their parent; when growing, after it. The 65535
// test leaves a widget with no maximum at Qt's unlimited size instead of multiplying it, and a
// zero minimum is left alone.
void Widget::scaleChildWidget(QWidget* widget, float scale) {
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child)
            continue;
        if (scale < 1)
            scaleChildWidget(child, scale);
        if (child->maximumWidth() <= 65535)
            child->setMaximumSize(qRound(child->maximumWidth() * scale),
                                  qRound(child->maximumHeight() * scale));
        if (child->minimumWidth() > 0)
            child->setMinimumSize(qRound(child->minimumWidth() * scale),
                                  qRound(child->minimumHeight() * scale));
        QFont font = child->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        child->setFont(font);
        if (scale > 1)
            scaleChildWidget(child, scale);
    }
}
