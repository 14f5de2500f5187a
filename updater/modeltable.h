#pragma once

#include <QString>
#include <QStringList>

// The device's model, chosen by its firmware version: the model folder on the update server and
// in the local download folder, and the listing inside it. The ranges do not overlap.
struct ModelFolder {
    int firstVersion = 0;  // inclusive
    int lastVersion = 0;   // inclusive
    QString code;          // seven characters, e.g. "XTB0550"
    QString listingPath;   // server path of the listing, e.g. "XTB0550/XTB0550.txt"
};

namespace modeltable {

// The model whose range holds `firmwareVersion`; false (and *model untouched) when none does.
bool modelForVersion(int firmwareVersion, ModelFolder* model);

// All model codes in table order (the local subfolders created at start).
QStringList modelCodes();

}  // namespace modeltable
