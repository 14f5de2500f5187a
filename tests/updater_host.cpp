// Runs the updater's own start-up (updaterMain) in a child process for tests: installs the
// simulated bus with the updater's device plugged (or none), closes every modal message box it
// meets and reports on stdout what happened, one line per event:
//   primary                     this start became the running instance
//   messagebox: <title>|<text>|<buttons>
//                               a message box was shown (and closed); its buttons as
//                               messageBoxButtons() gives them
//   files: <a>,<b>,...          with --list-files: the files under <program folder>/file at
//                               that box, relative to that folder, sorted
//   state: start=<0|1> check=<0|1> disc=<r,g,b>/<cw|ccw> progress=<value>/<max> label=<text>
//                               the window's state, printed whenever it changes
//   start                       with --auto-start: Start was pressed (once, when the check is
//                               over and Start is enabled)
//   message: <text>             the running instance received a message
//   answers: <cc><ll>,...       when the program ends: every answer the bootloader sent, as
//                               command and letter in hex, in order
//   caption: ...                with --captions, one line per caption of the window and then of
//                               the help dialog (captioncheck.h), once the check is over (its
//                               message closed, Start enabled); then the end
//   face: ...                   after each caption line, the faces that draw it (the same)
//   end: <code> dsp=<chunks> arm=<chunks> dspend=<n> armend=<n> errors=<protocol errors>
//                               the program ends its process with that code
//
// Options: --product 0x0522|0x0524 (default 0x0522); --no-device; --firmware <n>;
// --no-write-handle; --no-version-reply; --never-accept; --stall-dsp <n>; --stall-arm <n>;
// --never-ack-end; --unplug-dsp <n>; --unplug-arm <n>; --refuse-dsp <n> and --refuse-arm <n>
// (the device refuses every feature report from the n-th chunk of that part on);
// --refuse-at-start (the device refuses every feature report from the press of Start on);
// --parts <dsp file> <arm file> (the bootloader writes the chunk data it takes); --record <file>
// (every feature report received); --auto-start; --list-files; --captions; --grab <folder>
// (with --captions: window.png and help.png there).

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <unistd.h>

#include "captioncheck.h"
#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"
#include "mainwindow.h"
#include "messageboxbuttons.h"
#include "progressbarcolor.h"
#include "progressbarwait.h"
#include "roundcircle.h"
#include "singleinstance/singleapplication.h"
#include "steeringwheel.h"
#include "updatablebase.h"
#include "updatermain.h"

namespace {

struct Options {
    int product = proto::kWheelBaseProductId;
    bool device = true;
    int firmware = -1;
    bool noWriteHandle = false;
    bool noVersionReply = false;
    bool neverAccept = false;
    int stallDsp = -1;
    int stallArm = -1;
    bool neverAckEnd = false;
    int unplugDsp = -1;
    int unplugArm = -1;
    int refuseDsp = -1;
    int refuseArm = -1;
    bool refuseAtStart = false;
    QString dspFile;
    QString armFile;
    QString recordFile;
    bool autoStart = false;
    bool listFiles = false;
    bool captions = false;
    QString grabFolder;
};

Options g_options;
std::shared_ptr<sim::UpdatableDevice> g_device;
QString g_lastState;
bool g_started = false;
int g_boxes = 0;

void say(const QString& line) {
    std::fputs(qPrintable(line + "\n"), stdout);
    std::fflush(stdout);
}

MainWindow* window() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<MainWindow*>(widget))
            return main;
    }
    return nullptr;
}

QString fileList() {
    const QDir base(QCoreApplication::applicationDirPath() + "/file");
    QStringList files;
    QDirIterator it(base.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << base.relativeFilePath(it.next());
    files.sort();
    return files.join(',');
}

QString stateLine(MainWindow* main) {
    auto* start = main->findChild<QToolButton*>("toolButton_2");
    auto* check = main->findChild<QToolButton*>("TBFlush");
    auto* disc = main->findChild<RoundCircle*>("roundCircle");
    auto* bar = main->findChild<ProgressBarColor*>("progressBarColor");
    auto* label = main->findChild<QLabel*>("LB_Version");
    if (!start || !check || !disc || !bar || !label)
        return QString();
    const QColor color = disc->getPieColor1Start();
    return QString("state: start=%1 check=%2 disc=%3,%4,%5/%6 progress=%7/%8 label=%9")
        .arg(start->isEnabled() ? 1 : 0)
        .arg(check->isEnabled() ? 1 : 0)
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(disc->getClockWise() ? "cw" : "ccw")
        .arg(bar->getValue())
        .arg(bar->getMaxValue())
        .arg(label->text());
}

// Reports the captions of a window (and saves it as <name>.png when asked).
void look(QWidget* shown, const QString& name) {
    if (!g_options.grabFolder.isEmpty())
        shown->grab().save(QString("%1/%2.png").arg(g_options.grabFolder, name));
    for (const captions::Caption& caption : captions::visibleCaptions(shown)) {
        say(captions::describe(caption));
        say(captions::describeFaces(caption));
    }
}

void hostEnd(int code);

void poll() {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        say("messagebox: " + box->windowTitle() + "|" + box->text() + "|" + messageBoxButtons(box));
        if (g_options.listFiles)
            say("files: " + fileList());
        box->done(QMessageBox::Ok);
        ++g_boxes;
        return;
    }
    MainWindow* main = window();
    if (!main)
        return;
    const QString state = stateLine(main);
    if (state != g_lastState) {
        g_lastState = state;
        say(state);
    }
    // Pressed once the check is over (its busy indicator closed) and Start is enabled.
    auto* start = main->findChild<QToolButton*>("toolButton_2");
    auto* busy = main->findChild<ProgressBarWait*>();
    const bool checked = start && start->isEnabled() && busy && !busy->isVisible();
    if (g_options.captions && checked && g_boxes > 0) {
        look(main, "window");
        main->findChild<QPushButton*>("pushButton")->click();
        QCoreApplication::processEvents();
        look(main->findChild<QDialog*>("HelpText"), "help");
        hostEnd(0);
    }
    if (g_options.autoStart && !g_started && checked) {
        g_started = true;
        say("start");
        if (g_options.refuseAtStart && g_device)
            g_device->setRefuseFeatureReports(true);
        // Queued: a box that Start opens at once must find this poll over, or the poll timer
        // could not fire to close it.
        QTimer::singleShot(0, start, &QToolButton::click);
    }
}

void hostEnd(int code) {
    QString line = QString("end: %1").arg(code);
    if (g_device) {
        const sim::Bootloader& boot = g_device->bootloader();
        QStringList answers;
        for (const sim::Bootloader::Answer& answer : boot.answers()) {
            const char bytes[] = {char(answer.command), char(answer.letter)};
            answers << QString::fromLatin1(QByteArray(bytes, 2).toHex());
        }
        say("answers: " + answers.join(','));
        line += QString(" dsp=%1 arm=%2 dspend=%3 armend=%4 errors=%5")
                    .arg(boot.chunkCount(sim::Bootloader::Part::Dsp))
                    .arg(boot.chunkCount(sim::Bootloader::Part::Arm))
                    .arg(boot.endMarkers(sim::Bootloader::Part::Dsp))
                    .arg(boot.endMarkers(sim::Bootloader::Part::Arm))
                    .arg(boot.protocolErrors());
    }
    say(line);
    std::fflush(stderr);
    ::_exit(code);
}

void afterStart() {
    auto* poller = new QTimer(qApp);
    QObject::connect(poller, &QTimer::timeout, &poll);
    poller->start(50);

    auto* app = qobject_cast<SingleApplication*>(qApp);
    if (!app || app->isRunning())
        return;
    say("primary");
    QObject::connect(app, &SingleApplication::messageReceived,
                     [](const QString& message) { say("message: " + message); });
}

// Runs inside the application object's construction, before the window exists.
void hostStartup() {
    auto bus = std::make_unique<hid::SimulatedBus>();
    if (g_options.device) {
        if (g_options.product == proto::kSteeringWheelProductId)
            g_device = std::make_shared<sim::SteeringWheel>();
        else
            g_device = std::make_shared<sim::UpdatableBase>();
        if (g_options.firmware >= 0)
            g_device->setFirmwareVersion(quint16(g_options.firmware));
        g_device->setNoWriteHandle(g_options.noWriteHandle);
        g_device->setAnswerReadRequests(!g_options.noVersionReply);
        sim::Bootloader& boot = g_device->bootloader();
        boot.setNeverAccept(g_options.neverAccept);
        boot.setStallAfter(sim::Bootloader::Part::Dsp, g_options.stallDsp);
        boot.setStallAfter(sim::Bootloader::Part::Arm, g_options.stallArm);
        boot.setNeverAcknowledgeEnd(g_options.neverAckEnd);
        boot.setUnplugAfter(sim::Bootloader::Part::Dsp, g_options.unplugDsp);
        boot.setUnplugAfter(sim::Bootloader::Part::Arm, g_options.unplugArm);
        boot.setRefuseFrom(sim::Bootloader::Part::Dsp, g_options.refuseDsp);
        boot.setRefuseFrom(sim::Bootloader::Part::Arm, g_options.refuseArm);
        if (!g_options.dspFile.isEmpty())
            boot.setPartFiles(g_options.dspFile, g_options.armFile);
        if (!g_options.recordFile.isEmpty())
            g_device->setRecordFile(g_options.recordFile);
        // Present when the program starts: no arrival message.
        bus->plug(g_device, false);
    }
    hid::setBackend(std::move(bus));
    MainWindow::setProcessEnd(&hostEnd);
    QTimer::singleShot(0, &afterStart);
}
Q_COREAPP_STARTUP_FUNCTION(hostStartup)

int number(const char* text) {
    return int(QByteArray(text).toLong(nullptr, 0));
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--product" && hasValue)
            g_options.product = number(argv[++i]);
        else if (arg == "--no-device")
            g_options.device = false;
        else if (arg == "--firmware" && hasValue)
            g_options.firmware = number(argv[++i]);
        else if (arg == "--no-write-handle")
            g_options.noWriteHandle = true;
        else if (arg == "--no-version-reply")
            g_options.noVersionReply = true;
        else if (arg == "--never-accept")
            g_options.neverAccept = true;
        else if (arg == "--stall-dsp" && hasValue)
            g_options.stallDsp = number(argv[++i]);
        else if (arg == "--stall-arm" && hasValue)
            g_options.stallArm = number(argv[++i]);
        else if (arg == "--never-ack-end")
            g_options.neverAckEnd = true;
        else if (arg == "--unplug-dsp" && hasValue)
            g_options.unplugDsp = number(argv[++i]);
        else if (arg == "--unplug-arm" && hasValue)
            g_options.unplugArm = number(argv[++i]);
        else if (arg == "--refuse-dsp" && hasValue)
            g_options.refuseDsp = number(argv[++i]);
        else if (arg == "--refuse-arm" && hasValue)
            g_options.refuseArm = number(argv[++i]);
        else if (arg == "--refuse-at-start")
            g_options.refuseAtStart = true;
        else if (arg == "--parts" && i + 2 < argc) {
            g_options.dspFile = QString::fromLocal8Bit(argv[++i]);
            g_options.armFile = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == "--record" && hasValue)
            g_options.recordFile = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--auto-start")
            g_options.autoStart = true;
        else if (arg == "--list-files")
            g_options.listFiles = true;
        else if (arg == "--captions")
            g_options.captions = true;
        else if (arg == "--grab" && hasValue)
            g_options.grabFolder = QString::fromLocal8Bit(argv[++i]);
    }
    return updaterMain(argc, argv, g_options.product);
}
