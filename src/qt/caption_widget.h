// The "time left" caption: the 1x picture where the window is at 1x, where
// it is exact and needs no font set up for the first frame. At any other
// device pixel ratio the picture would be pixel-doubled or smeared, so the
// caption is drawn with the caption font at the window's own resolution.
#pragma once

#include "image_widget.h"

class CaptionWidget : public ImageWidget {
    Q_OBJECT

public:
    // picture is made at the first paint at 1x (see ImageWidget).
    CaptionWidget(std::function<QImage()> picture, QString text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
