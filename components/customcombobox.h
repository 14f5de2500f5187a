#pragma once

#include <QComboBox>

class QMouseEvent;

// A combo box that announces every mouse release with mouseClicked(). The release is not passed
// on, so the combo box's own release handling does not run. GUI thread only.
class CustomComboBox final : public QComboBox {
    Q_OBJECT
public:
    explicit CustomComboBox(QWidget* parent = nullptr);
    ~CustomComboBox() override;

signals:
    void mouseClicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
