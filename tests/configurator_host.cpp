// Runs the configurator's own start-up in a child process for tests: installs the simulated
// bus (optionally with a wheel base plugged), closes every modal message box it meets and
// reports on stdout what happened, one line per event:
//   primary                     this start became the running instance
//   messagebox: <title>|<text>  a message box was shown (and closed)
//   message: <text>             the running instance received a message
//   window: active=<0|1> minimized=<0|1>   the window's state right after that message
//   caption: ...                with --captions, one line per caption shown (captioncheck.h)
//   face: ...                   after each caption line, the faces that draw it (the same)
//   captions: done              after the last of them
// Options: --plug-base (a wheel base present at start), --deny-opens (with --plug-base: its node
// cannot be opened, as without the access rule), --record FILE (its feature reports),
// --minimize (minimise the window once shown), --escape-after MS (press Escape in the window),
// --grab FOLDER (save each page as page<N>.png there and the help dialog as help.png, then end;
// each message box met is saved there as messagebox<N>.png before it is closed),
// --click NAME (click the window's button of that object name 200 ms after start),
// --captions (a second after start, the captions of each page and of the help dialog, then end),
// --hold-return SECONDS (hold Return in a parameter line edit, repeating at 30 Hz as a keyboard
// does, then report
//   held: repeats=<sent> delivered=<to the edit> reached=<the window> growth=<bytes>
// where growth is how much deeper the stack was for the deepest repeat than for the first ten,
// and end).

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <memory>

#include "captioncheck.h"
#include "configuratormain.h"
#include "hid/simulatedbus.h"
#include "hid/wheelprotocol.h"
#include "singleinstance/singleapplication.h"

namespace {

bool g_minimize = false;
int g_escapeAfterMs = -1;
QString g_grabFolder;
bool g_captions = false;
bool g_plugBase = false;
bool g_denyOpens = false;
QString g_recordFile;
int g_holdReturnSeconds = 0;
QString g_clickButton;
int g_boxesSeen = 0;

void say(const QString& line) {
    std::fputs(qPrintable(line + "\n"), stdout);
    std::fflush(stdout);
}

void closeModalBoxes() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box)
        return;
    say("messagebox: " + box->windowTitle() + "|" + box->text());
    if (!g_grabFolder.isEmpty())
        box->grab().save(QString("%1/messagebox%2.png").arg(g_grabFolder).arg(g_boxesSeen));
    ++g_boxesSeen;
    box->done(QMessageBox::Ok);
}

// Saves the window as <name>.png in the grab folder and reports its captions, as asked.
void look(QWidget* window, const QString& name) {
    if (!g_grabFolder.isEmpty())
        window->grab().save(QString("%1/%2.png").arg(g_grabFolder, name));
    if (g_captions) {
        for (const captions::Caption& caption : captions::visibleCaptions(window)) {
            say(captions::describe(caption));
            say(captions::describeFaces(caption));
        }
    }
}

// Counts the Return presses delivered to an object and notes how deep the stack was.
class ReturnDepth final : public QObject {
public:
    using QObject::QObject;
    int count = 0;
    quintptr firstDeepest = ~quintptr(0);
    quintptr deepest = ~quintptr(0);

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
            volatile char here = 0;
            const auto at = quintptr(&here);
            ++count;
            // The stack grows downward: a lower address is deeper.
            if (count <= 10)
                firstDeepest = qMin(firstDeepest, at);
            deepest = qMin(deepest, at);
        }
        return false;
    }
};

void holdReturn(QWidget* window) {
    auto* edit = window->findChild<QLineEdit*>("lineJump");
    auto* atEdit = new ReturnDepth(window);
    auto* atWindow = new ReturnDepth(window);
    edit->installEventFilter(atEdit);
    window->installEventFilter(atWindow);
    // A value typed in, so that Return flashes the edit and sends it.
    edit->setFocus();
    edit->setText("75");
    auto* repeat = new QTimer(window);
    repeat->setTimerType(Qt::PreciseTimer);
    auto sent = std::make_shared<int>(0);
    const int total = g_holdReturnSeconds * 30;
    QObject::connect(repeat, &QTimer::timeout, [edit, repeat, sent, total, atEdit, atWindow] {
        if (*sent == total) {
            repeat->stop();
            // Until the last flash has ended and its key reached the window (or it is clear
            // that some key never will).
            auto* done = new QTimer(repeat);
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            QObject::connect(done, &QTimer::timeout, [done, clock, sent, atEdit, atWindow] {
                if (atWindow->count < *sent && clock->elapsed() < 20000)
                    return;
                done->stop();
                say(QString("held: repeats=%1 delivered=%2 reached=%3 growth=%4")
                        .arg(*sent)
                        .arg(atEdit->count)
                        .arg(atWindow->count)
                        .arg(qulonglong(atEdit->firstDeepest - atEdit->deepest)));
                QCoreApplication::quit();
            });
            done->start(50);
            return;
        }
        ++*sent;
        // Posted, as the window system's repeats are queued: a timer is never fired again
        // inside its own timeout, while a key press is delivered inside any event processing.
        QCoreApplication::postEvent(
            edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true));
    });
    repeat->start(33);
}

void afterStart() {
    auto* closer = new QTimer(qApp);
    QObject::connect(closer, &QTimer::timeout, &closeModalBoxes);
    closer->start(50);

    auto* app = qobject_cast<SingleApplication*>(qApp);
    if (!app || app->isRunning())
        return;
    say("primary");
    if (!g_grabFolder.isEmpty() || g_captions) {
        // For looking at the window: each page and the help dialog, then the end. A second
        // after start, so that a plugged base's replies have been shown.
        QTimer::singleShot(g_captions ? 1000 : 500, [app] {
            QWidget* window = app->activationWindow();
            auto* stack = window->findChild<QStackedWidget*>("stackedWidget");
            for (int page = 0; stack && page < stack->count(); ++page) {
                stack->setCurrentIndex(page);
                QCoreApplication::processEvents();
                look(window, QString("page%1").arg(page));
            }
            if (auto* help = window->findChild<QAbstractButton*>("TB_Help_3"))
                help->click();
            QCoreApplication::processEvents();
            if (auto* dialog = window->findChild<QDialog*>("HelpText"))
                look(dialog, "help");
            if (g_captions)
                say("captions: done");
            QCoreApplication::quit();
        });
    }
    if (g_escapeAfterMs >= 0) {
        QTimer::singleShot(g_escapeAfterMs, [app] {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(app->activationWindow(), &escape);
        });
    }
    if (!g_clickButton.isEmpty()) {
        QTimer::singleShot(200, [app] {
            if (auto* button = app->activationWindow()->findChild<QAbstractButton*>(g_clickButton))
                button->click();
        });
    }
    if (g_holdReturnSeconds > 0)
        QTimer::singleShot(300, [app] { holdReturn(app->activationWindow()); });
    if (g_minimize && app->activationWindow())
        app->activationWindow()->showMinimized();
    QObject::connect(app, &SingleApplication::messageReceived, [app](const QString& message) {
        say("message: " + message);
        QWidget* window = app->activationWindow();
        if (window)
            say(QString("window: active=%1 minimized=%2")
                    .arg(window->isActiveWindow() ? 1 : 0)
                    .arg(window->isMinimized() ? 1 : 0));
    });
}

// Runs inside the application object's construction, before the window exists; the rest
// waits for the event loop.
void hostStartup() {
    hid::setBackend(std::make_unique<hid::SimulatedBus>());
    if (g_plugBase) {
        auto base =
            std::make_shared<hid::SimulatedDevice>(proto::kVendorId, proto::kWheelBaseProductId);
        if (!g_recordFile.isEmpty())
            base->setRecordFile(g_recordFile);
        if (g_denyOpens)
            base->setOpensDeniedFor(hid::SimulatedDevice::kOpensAlwaysDenied);
        // Present at start: announces nothing, as a device plugged before the program.
        static_cast<hid::SimulatedBus&>(hid::backend()).plug(base, false);
    }
    QTimer::singleShot(0, &afterStart);
}
Q_COREAPP_STARTUP_FUNCTION(hostStartup)

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--minimize")
            g_minimize = true;
        else if (arg == "--plug-base")
            g_plugBase = true;
        else if (arg == "--deny-opens")
            g_denyOpens = true;
        else if (arg == "--grab" && i + 1 < argc)
            g_grabFolder = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--captions")
            g_captions = true;
        else if (arg == "--escape-after" && i + 1 < argc)
            g_escapeAfterMs = QByteArray(argv[++i]).toInt();
        else if (arg == "--hold-return" && i + 1 < argc)
            g_holdReturnSeconds = QByteArray(argv[++i]).toInt();
        else if (arg == "--record" && i + 1 < argc)
            g_recordFile = QString::fromLocal8Bit(argv[++i]);
        else if (arg == "--click" && i + 1 < argc)
            g_clickButton = QString::fromLocal8Bit(argv[++i]);
    }
    return configuratorMain(argc, argv);
}
