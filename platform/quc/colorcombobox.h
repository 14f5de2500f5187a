#pragma once

#include <QComboBox>

// Stands in for the closed widget kit's colour combo box. The form creates two with the parent
// constructor and the window only uses plain combo-box operations on them (items, texts, visible
// item count, font, style sheet, visibility), so this adds nothing to QComboBox. GUI thread only.
class ColorComboBox final : public QComboBox {
    Q_OBJECT
public:
    // A plain combo box; ownership goes to the parent as for any widget.
    explicit ColorComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
};
