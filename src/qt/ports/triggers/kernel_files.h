// The kernel's small text files (/proc, /sys), read whole at once with
// plain system calls: their size says 0, and one read of a /proc file is
// one consistent snapshot of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace offtide::qt {

// At most the first `limit` bytes of the file; nothing where it cannot be
// opened or read, with errno saying why.
std::optional<std::string> ReadKernelFile(const std::string& path, std::size_t limit = std::size_t{1} << 20);

// The words of text between spaces and tabs, as the kernel writes them.
std::vector<std::string_view> Words(std::string_view text);

// A decimal count that is the whole of text.
std::optional<std::uint64_t> ReadCount(std::string_view text);

}  // namespace offtide::qt
