/*
 * Starts the updater's window as the only instance under a key shared with related programs. A
 * second start shows an "already running" notice, in Chinese or English depending on the locale,
 * messages the running instance and exits with 0. Otherwise it sets the icon and the build's
 * product id, then runs the main window's event loop.
 */
#include "updatermain.h"

#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <QTextCodec>

#include "fontmapping.h"
#include "mainwindow.h"
#include "singleinstance/singleapplication.h"

namespace {

// The build's icon group: the pictures under :/IDI_ICON1 of the program's own resources.
QIcon applicationIcon() {
    QIcon icon;
    const QDir group(QStringLiteral(":/IDI_ICON1"));
    // Each file in the resource group, in name order, is added as one size of the icon; an empty
    // group leaves a null icon, and the default window icon is kept.
    for (const QString& name : group.entryList(QDir::Files, QDir::Name)) {
        icon.addFile(group.filePath(name));
    }
    return icon;
}

}  // namespace

int updaterMain(int argc, char** argv, int productId) {
    // The configurator's key: only one of the three programs runs at a time.
    SingleApplication app(QStringLiteral("TORVAKE_MANAGER"), argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    installFontMapping();

    if (app.isRunning()) {
        if (QLocale().language() == QLocale::Chinese) {
            MainWindow::chineseMessageBox(QStringLiteral("相同系列软件正在运行中......"));
        } else {
            QMessageBox box(QMessageBox::Information, QStringLiteral("Information"),
                            QStringLiteral("The same series software is running....."),
                            QMessageBox::Ok);
            box.exec();
        }
        app.sendMessage(QStringLiteral("raise_window_noop"), 5000);
        return 0;
    }

    const QIcon icon = applicationIcon();
    if (!icon.isNull()) {
        QApplication::setWindowIcon(icon);
    }
    MainWindow::setBuildProductId(productId);
    MainWindow window;
    app.setActivationWindow(&window, true);
    window.show();
    return app.exec();
}
