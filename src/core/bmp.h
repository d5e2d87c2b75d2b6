// Reads the program's own pictures (res/*.bmp): uncompressed 24-bit BMP,
// the one format the resource script writes. Reading it here, not through
// an image library, keeps the first frame free of decoder set-up.
#pragma once

#include "lcd.h"

#include <optional>
#include <string_view>

namespace offtide {

// The picture, or nothing when data is not a complete 24-bit uncompressed
// BMP (every size and offset is checked against data).
std::optional<Pixmap> DecodeBmp(std::string_view data);

}  // namespace offtide
