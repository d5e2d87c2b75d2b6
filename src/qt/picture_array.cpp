// Build step: one of the program's BMP pictures as a C++ array of RGB32
// pixels, read by the core's own reader. The window then shows its pictures
// straight from the program, with nothing to decode or copy at start-up.
//
//   picture_array <picture.bmp> <out.cpp> <variable name>

#include "bmp.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

int main(int argc, char* argv[])
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: picture_array <picture.bmp> <out.cpp> <variable name>\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto picture = offtide::DecodeBmp(bytes);
    if (!in || !picture) {
        std::fprintf(stderr, "picture_array: %s is not a picture the program can read\n", argv[1]);
        return 1;
    }
    std::ostringstream out;
    const std::string from = argv[1];
    out << "// Made from " << from.substr(from.find_last_of('/') + 1) << " by picture_array at build time.\n"
        << "#include \"pictures.h\"\n\nnamespace {\n"
        << "alignas(4) const std::uint32_t kPixels[] = {";
    for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
        char pixel[16];
        // RGB32 wants the alpha byte set.
        std::snprintf(pixel, sizeof pixel, "0x%08X,", unsigned(picture->pixels[i] | 0xFF000000u));
        out << (i % 8 ? " " : "\n    ") << pixel;
    }
    out << "\n};\n}  // namespace\n\n"
        << "const Picture " << argv[3] << "{" << picture->width << ", " << picture->height << ", kPixels};\n";
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "picture_array: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
