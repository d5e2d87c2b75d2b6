#include "caption_image.h"

#include "captions.h"
#include "layout.h"
#include "resource_pictures.h"
#include "window_common.h"

#include <QPainter>

QImage CaptionImage()
{
    // The built picture is of the Chinese caption; it shows in the first
    // frame without fonts being set up.
    if (offtide::CurrentLanguage() == offtide::kOwnLanguage)
        return ResourcePicture(QStringLiteral(":/caption.bmp"));

    namespace place = offtide::layout;
    QImage image(place::kTimeLeftLabel.width, place::kTimeLeftLabel.height, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(place::kTimeLeftGroundColour));
    QFont font = CaptionFont();
    font.setPixelSize(place::kTimeLeftFontPixels);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(place::kTimeLeftTextColour));
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     FromUtf8(offtide::kTimeLeftCaption));
    return image;
}
