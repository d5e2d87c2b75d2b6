// The About box's icon: a picture drawn unscaled at the top-left corner.
// Painted directly, on this thread alone, so nothing is decoded or scaled
// in the background.
#pragma once

#include <QImage>
#include <QWidget>

namespace offtide::qt {

class ImageWidget : public QWidget {
    Q_OBJECT

public:
    explicit ImageWidget(QImage image, QWidget* parent = nullptr);
    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace offtide::qt
