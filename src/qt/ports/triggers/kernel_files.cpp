/*
 * Reads a kernel text file up to a limit, splits text into words and parses counters; a file or
 * number that cannot be read comes back as nullopt.
 */
#include "ports/triggers/kernel_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

#include <fcntl.h>
#include <unistd.h>

namespace offtide::qt {

std::optional<std::string> ReadKernelFile(const std::string& path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    // Most of these files fit in one page; a longer one grows the buffer.
    constexpr std::size_t kChunk = 4096;
    // Goes on until read gives 0, since a read may return less than was asked for. At the limit
    // the text is simply cut, perhaps within a line.
    while (text.size() < limit) {
        const std::size_t at = text.size();
        const std::size_t want = std::min(kChunk, limit - at);
        text.resize(at + want);
        const ssize_t got = ::read(fd, text.data() + at, want);
        if (got < 0 && errno == EINTR) {
            // Takes back the room added for this try, or the retry would leave a run of zero bytes
            // in the text.
            text.resize(at);
            continue;
        }
        if (got <= 0) {
            const int error = errno;
            text.resize(at);
            if (got < 0) {
                ::close(fd);
                // Put back because close may have overwritten it, so the caller sees why the read
                // failed.
                errno = error;
                return std::nullopt;
            }
            break;
        }
        text.resize(at + std::size_t(got));
    }
    ::close(fd);
    return text;
}

// The views point into text's buffer, which must outlive them.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (true) {
        at = text.find_first_not_of(" \t", at);
        if (at == std::string_view::npos)
            return words;
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        words.push_back(text.substr(at, end - at));
        at = end;
    }
}

std::optional<std::uint64_t> ReadCount(std::string_view text)
{
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // The whole word must be digits that fit in 64 bits: "12x" stops early, "-1" is refused for an
    // unsigned value, and an overflow sets error.
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

}  // namespace offtide::qt
