// VrClock1: shows the countdown's clock control (hours and minutes).
#pragma once

#include "lcd.h"

#include <QWidget>

class VrClockWidget : public QWidget {
    Q_OBJECT

public:
    explicit VrClockWidget(const offtide::VrClock& clock, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const offtide::VrClock& clock_;
};
