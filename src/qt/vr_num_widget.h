// VrNum1: shows the countdown's seconds control.
#pragma once

#include "lcd.h"

#include <QWidget>

class VrNumWidget : public QWidget {
    Q_OBJECT

public:
    explicit VrNumWidget(const offtide::VrNum& num, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Held by reference: the VrNum must outlive this widget, and its changes show at the next
    // paint.
    const offtide::VrNum& num_;
};
