#include "resource_pictures.h"

#include "bmp.h"
#include "language.h"
#include "pixmap_image.h"

#include <QByteArray>
#include <QResource>

#include <string_view>
#include <utility>

namespace offtide::qt {

namespace {

// Uncompressed, the data comes without a copy (QResource documents it).
QByteArray ResourceData(const QString& path)
{
    return QResource(path).uncompressedData();
}

std::string_view View(const QByteArray& data)
{
    return std::string_view(data.constData(), std::size_t(data.size()));
}

}  // namespace

QImage ResourcePicture(const QString& path)
{
    const QByteArray data = ResourceData(path);
    auto picture = offtide::DecodeBmp(View(data));
    return picture ? ToImage(std::move(*picture)) : QImage();
}

QImage ResourceIconPicture(const QString& path, int size)
{
    const QByteArray data = ResourceData(path);
    auto icon = offtide::DecodeIcon(View(data), size);
    return icon ? ToPremultipliedImage(std::move(*icon)) : QImage();
}

QImage CaptionPicture()
{
    if (offtide::CurrentLanguage() != offtide::kOwnLanguage)
        return QImage();
    return ResourcePicture(QStringLiteral(":/caption.bmp"));
}

}  // namespace offtide::qt
