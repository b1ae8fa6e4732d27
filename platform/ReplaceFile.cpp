#include "platform/ReplaceFile.h"

namespace platform {

void SaveFileBytes(const Path& path, std::string_view bytes) {
    ReplaceFile file(path);
    file.Write(bytes);
    file.Commit();
}

}  // namespace platform
