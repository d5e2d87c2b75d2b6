// The main window's background and the About box's icon: a picture drawn unscaled
// at the top-left corner. Painted directly, on this thread alone, so nothing
// is decoded or scaled in the background.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class ImageWidget : public QWidget {
    Q_OBJECT

public:
    explicit ImageWidget(QImage image, QWidget* parent = nullptr);
    // The picture is decoded when first wanted, at the latest for the first
    // paint: after the window is on the screen, not before.
    ImageWidget(std::function<QImage()> decode, QWidget* parent);
    const QImage& Image() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Decoded on first use, from a const accessor too.
    mutable std::function<QImage()> decode_;
    mutable QImage image_;
};
