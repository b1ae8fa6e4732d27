/*
 * Reads and writes bytes through Win32 handles and works out whether two names or handles lead to
 * the same disk file. Sources and sinks keep their handle in an `OpenFile`, opened here or taken
 * from the standard streams, then use `IdOf` and the handle's type to set their size and waiting
 * state. Both look at the cancel token before they block and again when a call fails, so a call
 * ended by a cancel surfaces as a cancel and not as a file error.
 */
#include <algorithm>
#include <string>

#include "cli/FileStreams.h"
#include "platform/win32/Handle.h"

namespace cli {
namespace {

using platform::win32::Handle;
using platform::win32::LastError;
using platform::win32::LongPath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How long a cancellable read waits before it looks for a cancel again.
constexpr DWORD kWaitMilliseconds = 50;

// Volume serial and file index together identify a file, whatever name led to it. Pipes, consoles,
// directories and failed queries give nothing. The high half is widened before the shift: high 1
// and low 2 make 0x100000002.
std::optional<FileId> IdOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    return FileId{info.dwVolumeSerialNumber,
                  (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Opens what a name leads to without reading or writing it, to look at it.
Handle OpenToLook(const platform::Path& path) {
    // Access 0 keeps the open from clashing with the share modes of others, and backup semantics
    // let a directory be opened too.
    return Handle(::CreateFileW(LongPath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Waits until a pipe has bytes or has ended, or throws CancelledError.
void WaitForPipe(HANDLE pipe, const platform::CancelToken& cancel) {
    for (;;) {
        cancel.ThrowIfCancelled();
        DWORD available = 0;
        // Peeking takes no bytes out of the pipe, and it fails once the writer has closed its end.
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available > 0) {
            return;  // the read tells the end or the error
        }
        ::Sleep(kWaitMilliseconds);
    }
}

}  // namespace

struct OpenFile {
    Handle owned;  // none for standard input and output
    // The handle that I/O goes through. When `owned` is set this is the same handle, valid no
    // longer than `owned` is.
    HANDLE handle = INVALID_HANDLE_VALUE;
};

platform::Path PathOf(std::string_view name) {
    return platform::Path(platform::win32::WideOf(name));
}

std::string NameOf(const platform::Path& path) {
    return platform::win32::Utf8Of(path.native());
}

std::optional<FileId> RegularFileId(const platform::Path& path) {
    const Handle file = OpenToLook(path);
    return file ? IdOf(file.Get()) : std::nullopt;
}

FileSource::FileSource(const platform::Path& path, const platform::CancelToken* cancel)
    : file_(std::make_unique<OpenFile>()), path_(FullPath(path)), cancel_(cancel) {
    // Others may read the list meanwhile, but not write it.
    file_->owned =
        Handle(::CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file_->owned) {
        throw platform::FileError(platform::FileOp::kOpen, path_, LastError());
    }
    file_->handle = file_->owned.Get();
    id_ = IdOf(file_->handle);
    LARGE_INTEGER size{};
    // The size is known ahead for a regular file alone; for a pipe or device `remaining_` keeps
    // its initial value.
    if (id_ && ::GetFileSizeEx(file_->handle, &size)) {
        remaining_ = static_cast<std::uint64_t>(size.QuadPart);
    }
    waits_ = ::GetFileType(file_->handle) == FILE_TYPE_PIPE;
}

FileSource::FileSource(const platform::CancelToken* cancel)
    : file_(std::make_unique<OpenFile>()), cancel_(cancel) {
    file_->handle = ::GetStdHandle(STD_INPUT_HANDLE);
    id_ = IdOf(file_->handle);
    LARGE_INTEGER size{};
    LARGE_INTEGER at{};
    // Standard input may arrive partly read, so counting starts at its current position: size 1000
    // at position 300 leaves 700. A position past the end gives 0, not a huge unsigned number.
    if (id_ && ::GetFileSizeEx(file_->handle, &size) &&
        ::SetFilePointerEx(file_->handle, LARGE_INTEGER{}, &at, FILE_CURRENT)) {
        remaining_ = static_cast<std::uint64_t>(std::max<LONGLONG>(size.QuadPart - at.QuadPart, 0));
    }
    waits_ = ::GetFileType(file_->handle) == FILE_TYPE_PIPE;
}

// Defined here because destroying the `unique_ptr` needs the complete `OpenFile`.
FileSource::~FileSource() = default;

// Returns how many bytes were read, possibly fewer than asked; 0 for a non-zero `size` means the
// end.
std::size_t FileSource::Read(char* buffer, std::size_t size) {
    if (cancel_ != nullptr) {
        cancel_->ThrowIfCancelled();
        if (waits_) {
            WaitForPipe(file_->handle, *cancel_);
        }
    }
    DWORD got = 0;
    // ReadFile takes a 32-bit count. Without the cap a request of exactly 4 GiB would be cast to 0
    // and look like the end.
    const auto want = static_cast<DWORD>(std::min<std::size_t>(size, DWORD{1} << 30));
    if (!::ReadFile(file_->handle, buffer, want, &got, nullptr)) {
        const DWORD error = ::GetLastError();
        if (cancel_ != nullptr) {
            cancel_->ThrowIfCancelled();  // the read was ended for it
        }
        if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) {
            throw platform::FileError(platform::FileOp::kRead, path_, static_cast<int>(error));
        }
        got = 0;  // the writer is gone: the end
    }
    // A console read that Ctrl+C ended is no end of the list.
    if (cancel_ != nullptr) {
        cancel_->ThrowIfCancelled();
    }
    // Input that grew after its size was taken can give more than expected: with 10 remaining and
    // 25 read this stops at 0 instead of wrapping.
    remaining_ -= std::min<std::uint64_t>(remaining_, got);
    return got;
}

OutputKind KindOfOutput(std::string_view name) {
    if (name == "-") {
        return OutputKind::kStandardOutput;
    }
    const Handle file = OpenToLook(PathOf(name));
    // A name that can't be opened, such as one that doesn't exist yet, counts as a plain file.
    if (!file) {
        return OutputKind::kFile;
    }
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return OutputKind::kStream;
    }
    const std::optional<FileId> id = IdOf(file.Get());
    for (const auto& [standard, kind] : {std::pair(STD_OUTPUT_HANDLE, OutputKind::kStandardOutput),
                                         std::pair(STD_ERROR_HANDLE, OutputKind::kStandardError)}) {
        // Without the `id` check, a directory and a console would match, since two empty optionals
        // compare equal. Standard output is tried first and wins when both streams go to one file.
        if (id && IdOf(::GetStdHandle(standard)) == id) {
            return kind;
        }
    }
    return OutputKind::kFile;
}

StreamSink::StreamSink(const platform::CancelToken* cancel, int fd)
    : file_(std::make_unique<OpenFile>()), cancel_(cancel) {
    file_->handle = ::GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    Examine();
}

StreamSink::StreamSink(const platform::Path& path, const platform::CancelToken* cancel)
    : file_(std::make_unique<OpenFile>()), cancel_(cancel) {
    // OPEN_EXISTING neither creates nor truncates: the name must already lead to something.
    file_->owned = Handle(::CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_->owned) {
        throw platform::FileError(platform::FileOp::kCreate, FullPath(path), LastError());
    }
    file_->handle = file_->owned.Get();
    Examine();
}

StreamSink::~StreamSink() = default;

void StreamSink::Examine() {
    id_ = IdOf(file_->handle);
    // Whatever has no regular file's identity is taken as something a write may wait on.
    waits_ = !id_;
}

void StreamSink::Write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (cancel_ != nullptr) {
            cancel_->ThrowIfCancelled();
        }
        // At most 1 MiB goes out per call, so the token is looked at between pieces: 3 MiB take at
        // least three rounds.
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), DWORD{1} << 20));
        DWORD written = 0;
        if (!::WriteFile(file_->handle, bytes.data(), size, &written, nullptr)) {
            const int error = LastError();
            if (cancel_ != nullptr) {
                cancel_->ThrowIfCancelled();  // the write was ended for it
            }
            // The path stays empty because the message for a failed write names none.
            throw platform::FileError(platform::FileOp::kWrite, {}, error);
        }
        // A write may take fewer bytes than offered; the next round goes on with the rest.
        bytes.remove_prefix(written);
    }
}

}  // namespace cli
