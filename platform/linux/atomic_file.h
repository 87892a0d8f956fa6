// Replacing a file so that it is never seen half written and nothing else is ever lost: the
// bytes go to a new file beside the target, which is renamed over the target only once it is
// complete. A failed write removes only that new file.
#pragma once

#include <string>
#include <string_view>

namespace lumeroth::linux_platform {

// Writes `bytes` as `path`. Returns an empty string on success, else one line saying what
// failed ("cannot write /x/y.png: No space left on device"). A target that exists and is not a
// regular file (a device, a FIFO, a folder) is refused, so no device node is ever replaced; a
// symbolic link is followed and the file it names is replaced. A new file gets the usual mode
// (0666 less the umask); an existing one keeps its mode.
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace lumeroth::linux_platform
