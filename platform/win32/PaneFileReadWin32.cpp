#include <memory>

#include "platform/PaneFile.h"
#include "platform/PaneFileRead.h"
#include "platform/win32/Handle.h"

namespace platform {

void ReadPaneFile(const Path& path, std::size_t maxUnits, const CancelToken* cancel,
                  const std::function<void(std::uint64_t)>& onSize,
                  const std::function<void(std::string_view, bool)>& onBytes) {
    // Others may read the file meanwhile, but not write it.
    const win32::Handle file(::CreateFileW(win32::LongPath(path).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        throw FileError(FileOp::kOpen, path, win32::LastError());
    }
    const std::uint64_t byteLimit = PaneByteLimit(maxUnits);
    std::uint64_t expected = 0;
    LARGE_INTEGER size{};
    if (::GetFileType(file.Get()) == FILE_TYPE_DISK && ::GetFileSizeEx(file.Get(), &size)) {
        expected = static_cast<std::uint64_t>(size.QuadPart);
        if (expected > byteLimit) {
            throw TooLargeError();
        }
    }
    onSize(expected);

    const auto chunk = std::make_unique_for_overwrite<char[]>(kPaneReadChunk);
    std::uint64_t total = 0;
    for (;;) {
        if (cancel != nullptr) {
            cancel->ThrowIfCancelled();
        }
        DWORD got = 0;
        if (!::ReadFile(file.Get(), chunk.get(), static_cast<DWORD>(kPaneReadChunk), &got,
                        nullptr)) {
            if (::GetLastError() == ERROR_BROKEN_PIPE) {
                break;  // the writer is gone: the end
            }
            throw FileError(FileOp::kRead, path, win32::LastError());
        }
        if (got == 0) {
            break;
        }
        total += got;
        if (total > byteLimit) {
            throw TooLargeError();
        }
        onBytes(std::string_view(chunk.get(), got), false);
    }
    onBytes(std::string_view(), true);
}

std::uint64_t PaneFileSizeHint(const Path& path) noexcept {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    try {
        if (!::GetFileAttributesExW(win32::LongPath(path).c_str(), GetFileExInfoStandard, &data) ||
            (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return 0;
        }
    } catch (...) {
        return 0;
    }
    const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    return PaneSizeHint(size);
}

}  // namespace platform
