#pragma once
// What a message box offers, for the tests that close boxes.

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <QStringList>

// The texts of the box's buttons in their order, joined by ","; the box's default button, when
// it has one, is marked with a trailing "*". Qt gives its own standard buttons their shortcut
// mark: Yes is "&Yes".
inline QString messageBoxButtons(const QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* button : box->buttons())
        texts << button->text() +
                     (button == box->defaultButton() ? QStringLiteral("*") : QString());
    return texts.join(QLatin1Char(','));
}
