#include "platform/ReplaceFile.h"

#include "platform/ReplaceFileImpl.h"

#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

namespace platform {

ReplaceFile::ReplaceFile(const Path& path, const CancelToken* cancel)
    : impl_(Impl::Open(path, cancel)) {}

ReplaceFile::~ReplaceFile() = default;

void ReplaceFile::Write(std::string_view bytes) {
    impl_->Write(bytes);
}

void ReplaceFile::Commit() {
    impl_->Commit();
}

void SaveFileBytes(const Path& path, std::string_view bytes) {
    ReplaceFile file(path);
    file.Write(bytes);
    file.Commit();
}

void RestoreBackup(const Path& backup, const Path& path) {
    std::ifstream in(backup, std::ios::binary);
    if (!in) {
        throw FileError(FileOp::kOpen, backup, errno != 0 ? errno : ENOENT);
    }
    ReplaceFile file(path);
    std::string piece(GatheredWrites::kChunk, '\0');
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        file.Write(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (!in.eof()) {
        throw FileError(FileOp::kRead, backup, EIO);
    }
    file.Commit();
    std::error_code ignored;
    std::filesystem::remove(backup, ignored);
}

}  // namespace platform
