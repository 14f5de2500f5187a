#include "configuratormain.h"

#include <QLocale>
#include <QMessageBox>
#include <QPixmapCache>
#include <QTextCodec>

#include "fontmapping.h"
#include "singleinstance/singleapplication.h"
#include "widget.h"

void configureRuntime() {
    // Every restyled lamp builds a new icon for its "image:" picture, whose scaled pixmap stays
    // in the pixmap cache, never used again, until the cache is full. With the default 10 MiB
    // the heartbeat alone grows the process for many minutes; 2 MiB still holds every picture
    // the window shows.
    QPixmapCache::setCacheLimit(2048);
}

int configuratorMain(int argc, char** argv) {
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("GB2312"));
    QCoreApplication::setAttribute(Qt::AA_DisableHighDpiScaling, true);
    const QString key = QStringLiteral("TORVAKE_MANAGER");
    const QLocale locale;
    // Under Qt 5 the disabling attribute prevails, so the window is not scaled.
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);

    SingleApplication app(key, argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    installFontMapping();

    if (app.isRunning()) {
        const bool chinese = locale.language() == QLocale::Chinese;
        QMessageBox box(QMessageBox::Information,
                        chinese ? QStringLiteral("信息") : QStringLiteral("Information"),
                        chinese ? QStringLiteral("相同软件正在运行中......")
                                : QStringLiteral("The same software is running....."),
                        QMessageBox::Ok);
        box.exec();
        app.sendMessage(QStringLiteral("raise_window_noop"), 5000);
        return 0;
    }

    configureRuntime();
    Widget window;
    app.setActivationWindow(&window, true);
    window.show();
    // Both write to the form before the first paint, so the form's own texts and red sheets
    // never show.
    window.Slot_FilterVersionColtrol(locale.language());
    window.Get_LacaelLanuage(locale.language());
    return app.exec();
}
