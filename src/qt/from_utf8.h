// The core's texts are UTF-8; Qt's strings are UTF-16.
#pragma once

#include <QString>

#include <string_view>

namespace offtide::qt {

inline QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace offtide::qt
