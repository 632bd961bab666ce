#pragma once
// The files of the built interface, compiled into the executable.
//
// The build compresses every file of dist/ with brotli and writes a table
// sorted by path; the host serves a request by looking the path up here and
// decompressing the entry.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace morvel {

struct FileIncorporato {
  std::string_view percorso;  // from the root, beginning with "/"
  std::string_view tipo;      // MIME type
  std::string_view compresso; // brotli stream
};

// The table generated at build time; only the executable links it. Sorted by
// `percorso`, byte order.
std::span<const FileIncorporato> file_incorporati();

// The entry for the path of a request, or null. "/" names "/index.html".
// Paths are compared byte for byte: no decoding, no folding, so "/../x" or
// "/a//b" never reach a file by another name.
const FileIncorporato *cerca_file(std::span<const FileIncorporato> tabella,
                                  std::string_view percorso);

// The decompressed bytes, or nothing when the stream is damaged.
std::optional<std::string> decomprimi(std::string_view compresso);

} // namespace morvel
