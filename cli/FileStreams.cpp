/*
 * Guards and writes a file output. The first Write(), or Commit() if none came, runs Open(), which
 * checks the target against the guard and only then creates the ReplaceFile that takes the bytes.
 */
#include "cli/FileStreams.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace cli {
namespace {

bool Contains(const std::vector<FileId>& ids, const FileId& id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

platform::Path FullPath(const platform::Path& path) {
    std::error_code error;
    platform::Path full = std::filesystem::absolute(path, error);
    return error ? path : full;
}

// The guard is kept by reference and read only in Open(), so it must live until then, and files
// added to it before that count.
FileSink::FileSink(platform::Path path, std::string name, const OutputGuard& guard,
                   const platform::CancelToken* cancel)
    : path_(std::move(path)), name_(std::move(name)), guard_(guard), cancel_(cancel) {}

void FileSink::Open() {
    if (const std::optional<FileId> id = RegularFileId(path_)) {
        // Files are compared by identity, so another name or a link to the input is caught too; an
        // unset input equals no id.
        if (id == guard_.input) {
            throw OutputRefused(name_ + ": is the input itself; not replaced");
        }
        if (Contains(guard_.justCreated, *id)) {
            throw OutputRefused("will not overwrite just-created '" + name_ + "' with '" +
                                guard_.inputName + "'");
        }
        if (Contains(guard_.otherInputs, *id)) {
            throw OutputRefused(name_ + ": is another input of this run; not replaced");
        }
    }
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as existing too.
    if (guard_.keepExisting &&
        std::filesystem::exists(std::filesystem::symlink_status(path_, error))) {
        throw OutputRefused(name_ + ": exists; not replaced without --force");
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
