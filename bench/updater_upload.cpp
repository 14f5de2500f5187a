// Uploads a firmware image into the simulated bootloader through the updater's window and its
// real 2 ms timers, and prints the time taken against the protocol's own minimum: one chunk per
// 2 ms tick, so chunks x 2 ms.
//
//   updater_upload [--dsp-kib N] [--arm-kib N] [--coarse]
// Defaults: 64 KiB DSP and 64 KiB ARM (16384 chunks, 32.768 s minimum). --coarse switches the
// window's two 2 ms send timers to Qt::CoarseTimer for comparison.
// The image reaches the window as in use: version query, listing and download from a local FTP
// server (tests/ftpserver.py under /usr/bin/python3), then Start.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtEndian>

#include <cstdio>
#include <memory>

#include "hid/wheelprotocol.h"
#include "mainwindow.h"
#include "scopedbus.h"
#include "updatablebase.h"
#include "updater_testsupport.h"

namespace {

// A 16-byte header holding the DSP length big-endian in its first four bytes (65536 gives 00 01 00
// 00) and zeros after it, then the DSP and ARM payload filled by a position-dependent pattern so a
// shifted or dropped byte shows in the final comparison.
QByteArray makeImage(int dspLength, int armLength) {
    QByteArray bytes(16 + dspLength + armLength, '\0');
    qToBigEndian<quint32>(quint32(dspLength), bytes.data());
    for (int i = 16; i < bytes.size(); ++i)
        bytes[i] = char((i * 31 + i / 251) & 0xFF);
    return bytes;
}

// Creates the parent folders first; true only if the file opened and every byte was written.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int dspKib = 64;
    int armKib = 64;
    bool coarse = false;
    const QStringList args = app.arguments();
    // A value flag takes the next argument and skips past it; with nothing after it the flag is
    // ignored.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--dsp-kib" && i + 1 < args.size())
            dspKib = args[++i].toInt();
        else if (args[i] == "--arm-kib" && i + 1 < args.size())
            armKib = args[++i].toInt();
        else if (args[i] == "--coarse")
            coarse = true;
    }
    const QByteArray image = makeImage(dspKib * 1024, armKib * 1024);
    // Payload bytes over the chunk size, header excluded, with any partial remainder dropped; the
    // defaults give 131072 bytes and 16384 chunks.
    const int chunks = (image.size() - 16) / proto::kBootChunkBytes;

    QTemporaryDir sandbox;
    const QString serverRoot = sandbox.filePath("server");
    // The server lists version 5999 in XTB0550/XTB0550.txt beside the image as 5999.bin; the base
    // below reports 5000.
    if (!writeFile(serverRoot + "/XTB0550/XTB0550.txt", "5999\n") ||
        !writeFile(serverRoot + "/XTB0550/5999.bin", image))
        return 1;
    updatertest::FtpServer server;
    QString error;
    if (!server.start(serverRoot, "bench", "bench-pass", &error)) {
        std::fprintf(stderr, "FTP server: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("TORVAKE_FTP_HOST", "127.0.0.1");
    qputenv("TORVAKE_FTP_PORT", QByteArray::number(server.port()));
    qputenv("TORVAKE_FTP_USER", "bench");
    qputenv("TORVAKE_FTP_PASSWORD", "bench-pass");

    sim::ScopedBus bus;
    auto base = std::make_shared<sim::UpdatableBase>();
    base->setFirmwareVersion(5000);
    bus->plug(base, false);

    QElapsedTimer clock;
    qint64 startedNs = 0;
    qint64 completedNs = 0;
    MainWindow::setProgramFolder(sandbox.filePath("program"));
    // Replaces the process exit: records the time since Start and quits on the next loop pass
    // rather than inside the caller. completedNs stays 0 if this never runs, which fails the run.
    MainWindow::setProcessEnd([&](int code) {
        completedNs = clock.nsecsElapsed();
        std::printf("process end requested with code %d\n", code);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    MainWindow::setBuildProductId(proto::kWheelBaseProductId);
    MainWindow window;
    window.show();
    // Runs after show(), changing each child timer whose interval is exactly 2 ms at this point.
    if (coarse) {
        for (QTimer* timer : window.findChildren<QTimer*>()) {
            if (timer->interval() == 2)
                timer->setTimerType(Qt::CoarseTimer);
        }
    }

    QTimer poll;
    // Every 20 ms a modal message box is printed and accepted, and that tick does nothing else.
    // Otherwise, the first time the Start button is enabled, earlier feature reports are cleared
    // so only the upload is counted, the clock starts and the button is clicked once; startedNs
    // serves only as a started flag.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            std::printf("box: %s\n", qPrintable(box->text()));
            box->done(QMessageBox::Ok);
            return;
        }
        auto* start = window.findChild<QToolButton*>("toolButton_2");
        if (startedNs == 0 && start->isEnabled()) {
            base->clearFeatureReports();
            clock.start();
            startedNs = 1;
            start->click();
        }
    });
    poll.start(20);
    // Bounded: the upload ends in completion or an error well within this.
    QTimer::singleShot(chunks * 2 * 3 + 60000, &app, &QCoreApplication::quit);
    // Returns on the process-end hook's quit or on the bound above, which with the defaults is
    // 16384 x 6 + 60000 = 158304 ms.
    app.exec();

    const auto records = base->featureReports();
    qint64 firstChunk = -1;
    qint64 lastChunk = -1;
    int sentChunks = 0;
    for (const auto& record : records) {
        // Byte 1 of each feature report holds the command; only DSP and ARM chunk commands are
        // counted and timed.
        const quint8 command = quint8(record.bytes.at(1));
        if (command == proto::kCmdDspChunk || command == proto::kCmdArmChunk) {
            if (firstChunk < 0)
                firstChunk = record.timeNs;
            lastChunk = record.timeNs;
            ++sentChunks;
        }
    }
    // Each part must equal its slice of the image past the header: DSP from byte 16 for dspKib
    // KiB, ARM for the rest.
    const bool intact =
        base->bootloader().received(sim::Bootloader::Part::Dsp) == image.mid(16, dspKib * 1024) &&
        base->bootloader().received(sim::Bootloader::Part::Arm) == image.mid(16 + dspKib * 1024);
    const double minimum = chunks * 0.002;
    const double total = completedNs / 1e9;
    // First to last chunk spans one gap fewer than there are chunks, hence the minimum less 2 ms
    // below: 16384 chunks give 32.766 s.
    const double sending = (lastChunk - firstChunk) / 1e9;
    std::printf("image: %d bytes, %d chunks (%d sent), data %s, timers %s\n", int(image.size()),
                chunks, sentChunks, intact ? "intact" : "DIFFERENT",
                coarse ? "coarse" : "as built");
    std::printf("protocol minimum (chunks x 2 ms): %.3f s\n", minimum);
    std::printf("Start to completion:              %.3f s  ratio %.4f\n", total, total / minimum);
    std::printf("first to last chunk:              %.3f s  ratio %.4f\n", sending,
                sending / (minimum - 0.002));
    // Timing never fails the run; only a missing process end or differing data does.
    return completedNs > 0 && intact ? 0 : 1;
}
