/*
 * Holds the parts of a file save that do not depend on the system: forwarding to the
 * implementation, naming backups and putting one back. New content counts once Commit() returns,
 * so an exception before it leaves the save to be abandoned by the destructor.
 */
#include "platform/ReplaceFile.h"

#include "platform/ReplaceFileImpl.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

namespace platform {

namespace {

// Inside a character: a UTF-8 continuation byte, or the second half of a
// UTF-16 surrogate pair.
[[maybe_unused]] bool WithinCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
[[maybe_unused]] bool WithinCharacter(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

Path BackupName(const Path& folder, const Path& file, int attempt) {
    // Bytes on POSIX, UTF-16 units on Windows.
    constexpr std::size_t kNameMax = 255;
    std::string narrow = ".plc-backup";
    if (attempt != 0) {
        narrow += '-';
        narrow += std::to_string(attempt);
    }
    const Path::string_type suffix(narrow.begin(), narrow.end());
    const Path::string_type leaf = file.filename().native();
    // The plain suffix has 11 characters, so a 250-byte name is cut to 244. If the cut would fall
    // inside a character, the loop moves it back to that character's start; a name that fits whole
    // skips the loop.
    std::size_t keep = std::min(leaf.size(), kNameMax - suffix.size());
    while (keep > 0 && keep < leaf.size() && WithinCharacter(leaf[keep])) {
        --keep;
    }
    return folder / (leaf.substr(0, keep) + suffix);
}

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
        // A short final read sets the fail bit too, yet its bytes count: gcount() tells how many
        // to write before the loop ends.
        file.Write(std::string_view(piece.data(), static_cast<std::size_t>(in.gcount())));
    }
    if (!in.eof()) {
        throw FileError(FileOp::kRead, backup, EIO);
    }
    file.Commit();
    // The backup goes after the commit, so a failed restore keeps it. Failing to remove it is no
    // error, as the content is already back.
    std::error_code ignored;
    std::filesystem::remove(backup, ignored);
}

}  // namespace platform
