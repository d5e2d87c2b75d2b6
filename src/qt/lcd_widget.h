// clockDisplay and secondsDisplay: an LCD control that paints the pixels the core
// renders for it, each a whole number of device pixels.
#pragma once

#include "lcd.h"

#include <QWidget>

#include <functional>

class LcdWidget : public QWidget {
    Q_OBJECT

public:
    // render draws the control at the size it is given.
    using Render = std::function<offtide::Pixmap(int width, int height)>;

    LcdWidget(Render render, QSize size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Render render_;
};
