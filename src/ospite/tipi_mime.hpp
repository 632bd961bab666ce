#pragma once
// The MIME type under which a file of the built interface is served.

#include <string_view>

namespace morvel {

// Chosen by the file's extension, compared without regard to case. A name
// with no known extension is "application/octet-stream", which the web view
// never runs as script or style.
std::string_view tipo_mime(std::string_view percorso);

} // namespace morvel
