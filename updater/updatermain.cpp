#include "updatermain.h"

#include <QApplication>
#include <QMainWindow>

int updaterMain(int argc, char** argv, int productId) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowFlags(window.windowFlags() | Qt::FramelessWindowHint);
    // The build's product identifier selects title, texts and gate once the window logic lands.
    Q_UNUSED(productId);
    window.show();
    return app.exec();
}
