#pragma once

#include <QString>
#include <string_view>

namespace platform {

// Replaces the file at `path` with `bytes` as one step: the old file stays
// whole until the new one is complete, and keeps its permissions.
// Throws EFCreateError when the file cannot be created and EWriteError when
// writing or the final replace fails (the old file is then left as it was).
void SaveFileBytes(const QString& path, std::string_view bytes);

}  // namespace platform
