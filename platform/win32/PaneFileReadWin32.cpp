/*
 * Reads a file front to back through one handle, which the constructor opens or else throws
 * FileError. Each read moves the handle's own position on, so the chunks arrive in file order. The
 * size is taken once at opening and stays 0 for pipes and devices; the end shows only when a read
 * returns 0.
 */
#include <algorithm>

#include "platform/PaneFile.h"
#include "platform/PaneFileRead.h"
#include "platform/win32/Handle.h"

namespace platform {

struct PaneFileReader::State {
    win32::Handle file;
    Path path;
    std::uint64_t size = 0;
};

PaneFileReader::PaneFileReader(const Path& path, const CancelToken*)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    // Others may read the file meanwhile, but not write it.
    state_->file =
        win32::Handle(::CreateFileW(win32::LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!state_->file) {
        throw FileError(FileOp::kOpen, path, win32::LastError());
    }
    LARGE_INTEGER size{};
    if (::GetFileType(state_->file.Get()) == FILE_TYPE_DISK &&
        ::GetFileSizeEx(state_->file.Get(), &size)) {
        state_->size = static_cast<std::uint64_t>(size.QuadPart);
    }
}

PaneFileReader::~PaneFileReader() = default;

std::uint64_t PaneFileReader::Size() const noexcept {
    return state_->size;
}

std::size_t PaneFileReader::Read(char* buffer, std::size_t size) {
    DWORD got = 0;
    // ReadFile counts in a DWORD: uncapped, a 4 GiB request would wrap to 0 and look like the end.
    // A 5 GiB request gets at most 1 GiB, so callers must loop.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    if (!::ReadFile(state_->file.Get(), buffer, want, &got, nullptr)) {
        if (::GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;  // the writer is gone: the end
        }
        throw FileError(FileOp::kRead, state_->path, win32::LastError());
    }
    return got;
}

std::uint64_t PaneFileSizeHint(const Path& path) noexcept {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    try {
        if (!::GetFileAttributesExW(win32::LongPath(path).c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return 0;
        }
    } catch (...) {
        // Building the long name can throw, which would end the program if it left a noexcept
        // function.
        return 0;
    }
    return PaneSizeHint((std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow);
}

}  // namespace platform
