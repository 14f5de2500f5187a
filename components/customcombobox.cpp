/*
 * Swallows each mouse release: emits mouseClicked() and writes a fixed line to the debug log.
 */
#include "customcombobox.h"

#include <QDebug>

CustomComboBox::CustomComboBox(QWidget* parent) : QComboBox(parent) {}

CustomComboBox::~CustomComboBox() = default;

void CustomComboBox::mouseReleaseEvent(QMouseEvent*) {
    emit mouseClicked();
    qDebug() << " I am CustomComboBox>>>>>> ";
}
