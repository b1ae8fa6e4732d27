/*
 * Checks an output file against the run's guard, then passes its bytes to a ReplaceFile. The first
 * Write() or Commit() runs Open(), which throws OutputRefused before any ReplaceFile exists. The
 * guard is held by reference, so it must outlive the sink and counts as it stands at that first
 * call.
 */
#include "cli/FileStreams.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "cli/Messages.h"

namespace cli {
namespace {

bool Contains(const std::vector<FileId>& ids, const FileId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The base class is built before the members, so Fill reads `names` before it is moved from.
OutputRefused::OutputRefused(const char* format, std::vector<std::string> names)
    : std::runtime_error(Fill(format, names)), format_(format), names_(std::move(names)) {}

platform::Path FullPath(const platform::Path& path) {
    std::error_code error;
    platform::Path full = std::filesystem::absolute(path, error);
    return error ? path : full;
}

FileSink::FileSink(platform::Path path, std::string name, const OutputGuard& guard,
                   const platform::CancelToken* cancel)
    : path_(std::move(path)), name_(std::move(name)), guard_(guard), cancel_(cancel) {}

void FileSink::Open() {
    if (const std::optional<FileId> id = RegularFileId(path_)) {
        // An unset input equals no id, so this check then passes.
        if (id == guard_.input) {
            throw OutputRefused(TrLater("%s: is the input itself; not replaced"), {name_});
        }
        if (Contains(guard_.justCreated, *id)) {
            throw OutputRefused(TrLater("will not overwrite just-created '%1$s' with '%2$s'"),
                                {name_, guard_.inputName});
        }
        if (Contains(guard_.otherInputs, *id)) {
            throw OutputRefused(TrLater("%s: is another input of this run; not replaced"), {name_});
        }
    }
    std::error_code error;
    // symlink_status does not follow links, so even a link to nothing counts as existing.
    if (guard_.keepExisting &&
        std::filesystem::exists(std::filesystem::symlink_status(path_, error))) {
        throw OutputRefused(TrLater("%s: exists; not replaced without --force"), {name_});
    }
    file_ = std::make_unique<platform::ReplaceFile>(FullPath(path_), cancel_);
}

void FileSink::Write(std::string_view bytes) {
    if (!file_) {
        Open();
    }
    file_->Write(bytes);
}

void FileSink::Commit() {
    // With no Write() before, the guard is still checked and an empty result committed.
    if (!file_) {
        Open();
    }
    // A signal that came after the last write still keeps the old file.
    if (cancel_ != nullptr) {
        cancel_->ThrowIfCancelled();
    }
    file_->Commit();
}

}  // namespace cli
