#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "platform/ReplaceFile.h"
#include "platform/ReplaceFileImpl.h"
#include "platform/win32/Handle.h"

namespace platform {

namespace {

using win32::Handle;
using win32::LastError;

// What is copied at a time.
constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes all of `bytes` at the file position. Returns the system's error, 0
// when all went.
int WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), kChunk));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), size, &written, nullptr)) {
            // Ctrl+C ends a write that waits with CancelSynchronousIo.
            return ::GetLastError() == ERROR_OPERATION_ABORTED ? ERROR_CANCELLED : LastError();
        }
        if (written == 0) {
            return ERROR_DISK_FULL;
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

int Seek(HANDLE file, std::uint64_t at) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(at);
    return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN) ? 0 : LastError();
}

// Copies the first `size` bytes of `from` over `to`, which then ends there.
int CopyContent(HANDLE from, HANDLE to, std::uint64_t size, const CancelToken* cancel) {
    if (int err = Seek(from, 0); err != 0 || (err = Seek(to, 0)) != 0) {
        return err;
    }
    std::string buffer(kChunk, '\0');
    for (std::uint64_t done = 0; done < size;) {
        if (cancel != nullptr && cancel->Cancelled()) {
            return ERROR_CANCELLED;
        }
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(kChunk, size - done));
        DWORD got = 0;
        if (!::ReadFile(from, buffer.data(), want, &got, nullptr)) {
            return LastError();
        }
        if (got == 0) {
            return ERROR_HANDLE_EOF;
        }
        if (const int err = WriteAll(to, std::string_view(buffer.data(), got)); err != 0) {
            return err;
        }
        done += got;
    }
    if (int err = Seek(to, size); err != 0 || !::SetEndOfFile(to)) {
        return err != 0 ? err : LastError();
    }
    return ::FlushFileBuffers(to) ? 0 : LastError();
}

std::uint64_t SizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    return ::GetFileSizeEx(file, &size) ? static_cast<std::uint64_t>(size.QuadPart) : 0;
}

bool SameContent(HANDLE a, HANDLE b) {
    const std::uint64_t size = SizeOf(a);
    if (size != SizeOf(b) || Seek(a, 0) != 0 || Seek(b, 0) != 0) {
        return false;
    }
    std::string left(kChunk, '\0');
    std::string right(kChunk, '\0');
    for (std::uint64_t done = 0; done < size;) {
        const auto want = static_cast<DWORD>(std::min<std::uint64_t>(kChunk, size - done));
        DWORD gotA = 0;
        DWORD gotB = 0;
        if (!::ReadFile(a, left.data(), want, &gotA, nullptr) ||
            !::ReadFile(b, right.data(), want, &gotB, nullptr) || gotA != want || gotB != want ||
            left.compare(0, want, right, 0, want) != 0) {
            return false;
        }
        done += want;
    }
    return true;
}

std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash);
}

// A new file in `folder`, under a name nobody else uses.
int CreateUnique(const std::wstring& folder, const std::wstring& stem, DWORD flags, Handle& out,
                 std::wstring& name) {
    static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    int err = ERROR_FILE_EXISTS;
    for (int attempt = 0;
         attempt < 100 && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS); ++attempt) {
        std::wstring candidate = folder + L"\\" + stem;
        if (stem.ends_with(L"-")) {
            for (int i = 0; i < 6; ++i) {
                candidate += kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
            }
        } else if (attempt != 0) {
            candidate += L"-" + std::to_wstring(attempt);
        }
        Handle file(::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
        if (file) {
            out = std::move(file);
            name = std::move(candidate);
            return 0;
        }
        err = LastError();
    }
    return err;
}

// The file a symbolic link leads to, by the name the system gives it; the
// link's own name when it leads nowhere, so that the save makes the file.
std::wstring FinalPath(const std::wstring& link) {
    const Handle file(::CreateFileW(link.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file) {
        return link;
    }
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFinalPathNameByHandleW(
            file.Get(), name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
        if (length == 0) {
            return link;
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(length);
    }
}

// The folder for what a folder that takes no new file cannot hold.
std::wstring SharedFolder() {
    wchar_t buffer[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, buffer);
    std::wstring folder(buffer, length);
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) {
        folder.pop_back();
    }
    return win32::LongPath(Path(folder));
}

}  // namespace

bool OutOfRoom(int errnum) noexcept {
    return errnum == ERROR_DISK_FULL || errnum == ERROR_HANDLE_DISK_FULL;
}

// The new content goes to a temporary file beside the old one, which
// ReplaceFileW puts in its place with the old one's attributes, ACLs and
// streams (MoveFileExW for a new name). A file with more than one link is
// written in place once its old content is safe in a backup, by the same
// rule as elsewhere. Devices and pipes are written as they are.
class Win32ReplaceFile final : public ReplaceFile::Impl {
  public:
    Win32ReplaceFile(const Path& path, const CancelToken* cancel)
        : Impl(path, ERROR_CANCELLED), target_(win32::LongPath(path)), cancel_(cancel) {
        DWORD attributes = ::GetFileAttributesW(target_.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            // A symbolic link stays one: the file it names is saved, in
            // place when the system does not tell which file that is.
            const std::wstring final = FinalPath(target_);
            writeInPlace_ =
                ::CompareStringOrdinal(final.c_str(), -1, target_.c_str(), -1, TRUE) == CSTR_EQUAL;
            target_ = final;
            attributes = ::GetFileAttributesW(target_.c_str());
        }
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const int err = LastError();
            if (err != ERROR_FILE_NOT_FOUND) {
                throw FileError(FileOp::kCreate, path_, err);
            }
            StartTemporary();
            return;
        }
        // As the system refuses to open them for writing (Wine lets root).
        if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
            throw FileError(FileOp::kCreate, path_, ERROR_ACCESS_DENIED);
        }
        // What a new file can carry; compression and the like come with
        // the folder or are kept by ReplaceFileW.
        oldAttributes_ = attributes & (FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN |
                                       FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        if (oldAttributes_ == 0) {
            oldAttributes_ = FILE_ATTRIBUTE_NORMAL;
        }
        // The old file must take writing, now rather than at the end.
        oldReadable_ = true;
        old_ = Handle(::CreateFileW(target_.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!old_ && ::GetLastError() == ERROR_ACCESS_DENIED) {
            oldReadable_ = false;
            old_ = Handle(::CreateFileW(target_.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        }
        if (!old_) {
            throw FileError(FileOp::kCreate, path_, LastError());
        }
        if (::GetFileType(old_.Get()) != FILE_TYPE_DISK) {
            mode_ = Mode::kStream;
            file_ = std::move(old_);
            return;
        }
        BY_HANDLE_FILE_INFORMATION info{};
        const bool linked =
            ::GetFileInformationByHandle(old_.Get(), &info) && info.nNumberOfLinks > 1;
        if (!linked && !writeInPlace_ &&
            CreateUnique(FolderOf(target_), L".plc-", 0, file_, temp_) == 0) {
            mode_ = Mode::kReplace;
            old_.Reset();  // ReplaceFileW needs it unopened
            return;
        }
        if (const int err = StartInPlace(); err != 0) {
            throw FileError(FileOp::kCreate, path_, err);
        }
    }

    ~Win32ReplaceFile() override {
        if (!done_) {
            Abandon();
        }
    }

    void CommitWritten() override {
        switch (mode_) {
            case Mode::kCreate:
            case Mode::kReplace:
                CommitTemporary();
                break;
            case Mode::kInPlace:
                CommitInPlace();
                break;
            case Mode::kStream:
                // A device or pipe has nothing to flush to a disk, and a
                // pipe's flush would wait for its reader.
                file_.Reset();
                break;
        }
    }

  private:
    enum class Mode {
        kCreate,   // into a temporary file that then takes the new name
        kReplace,  // into a temporary file that then replaces the old one
        kInPlace,  // into a scratch file, copied into the existing one at commit
        kStream,   // into a device or a pipe, as it comes
    };

    void StartTemporary() {
        mode_ = Mode::kCreate;
        if (const int err = CreateUnique(FolderOf(target_), L".plc-", 0, file_, temp_); err != 0) {
            throw FileError(FileOp::kCreate, path_, err);
        }
    }

    // A file that cannot be read back could not be put back, so it is not
    // written in place at all. The scratch file goes when it is closed.
    int StartInPlace() {
        if (!oldReadable_) {
            return ERROR_ACCESS_DENIED;
        }
        mode_ = Mode::kInPlace;
        std::wstring name;
        int err = CreateUnique(FolderOf(target_), L".plc-", FILE_FLAG_DELETE_ON_CLOSE, file_, name);
        // A full disk stops the save here, before the file is touched.
        if (err != 0 && !OutOfRoom(err)) {
            err = CreateUnique(SharedFolder(), L".plc-", FILE_FLAG_DELETE_ON_CLOSE, file_, name);
        }
        return err;
    }

    void Sink(std::string_view bytes) override {
        if (cancel_ != nullptr && cancel_->Cancelled()) {
            Fail(ERROR_CANCELLED);
        }
        if (const int err = WriteAll(file_.Get(), bytes); err != 0) {
            Fail(err);
        }
        size_ += bytes.size();
    }

    void CommitTemporary() {
        if (!::FlushFileBuffers(file_.Get())) {
            Fail(LastError());
        }
        if (const DWORD err = file_.Close(); err != 0) {
            Fail(static_cast<int>(err));
        }
        PassPointOfNoReturn(cancel_);
        if (mode_ == Mode::kCreate) {
            if (!::MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH)) {
                Fail(LastError());
            }
        } else if (!::SetFileAttributesW(temp_.c_str(), oldAttributes_) ||
                   !::ReplaceFileW(target_.c_str(), temp_.c_str(), nullptr,
                                   REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                   nullptr, nullptr)) {
            const int err = LastError();
            // A program that holds the old file open without letting it go
            // (a player with the list open) still lets it be written into.
            if (oldReadable_ && (err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED ||
                                 err == ERROR_UNABLE_TO_REMOVE_REPLACED)) {
                FallBackInPlace(err);
                return;
            }
            Fail(err);
        }
        temp_.clear();
    }

    // The new content is in the temporary file, which goes once it is closed;
    // it is copied into the old file.
    void FallBackInPlace(int err) {
        file_ = Handle(::CreateFileW(temp_.c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        if (!file_) {
            Fail(err);
        }
        temp_.clear();
        mode_ = Mode::kInPlace;
        old_ = Handle(::CreateFileW(target_.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!old_) {
            Fail(err);
        }
        CommitInPlace();
    }

    void CommitInPlace() {
        Impl::CommitInPlace(size_, cancel_);
        file_.Reset();
        old_.Reset();
    }

    int LockTarget(const CancelToken*) override {
        OVERLAPPED whole{};
        return ::LockFileEx(old_.Get(), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)
                   ? 0
                   : LastError();
    }

    int TargetSize(std::uint64_t& size) override {
        LARGE_INTEGER now{};
        if (!::GetFileSizeEx(old_.Get(), &now)) {
            return LastError();
        }
        size = static_cast<std::uint64_t>(now.QuadPart);
        return 0;
    }

    // Beside the file, or in the user's temporary folder.
    std::vector<Path> BackupFolders() const override {
        return {Path(FolderOf(target_)), Path(SharedFolder())};
    }

    int CreateBackup(const Path& folder) override {
        int err = ERROR_FILE_EXISTS;
        for (int attempt = 0;
             attempt < kBackupNames && (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS);
             ++attempt) {
            const Path candidate = BackupName(folder, Path(target_), attempt);
            backupFile_ =
                Handle(::CreateFileW(candidate.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (backupFile_) {
                backup_ = candidate.native();
                return 0;
            }
            err = LastError();
        }
        return err;
    }

    int NameBackup() override { return 0; }  // named when made

    // No file system here shares blocks between files.
    bool CloneToBackup() noexcept override { return false; }
    bool ScratchSharesBlocks() override { return false; }

    int CopyToBackup(std::uint64_t size, const CancelToken* cancel) override {
        return CopyContent(old_.Get(), backupFile_.Get(), size, cancel);
    }

    int SyncBackup() override { return ::FlushFileBuffers(backupFile_.Get()) ? 0 : LastError(); }

    int Reserve(std::uint64_t size) override {
        FILE_ALLOCATION_INFO room{};
        room.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
        if (size <= SizeOf(old_.Get()) ||
            ::SetFileInformationByHandle(old_.Get(), FileAllocationInfo, &room, sizeof room)) {
            return 0;
        }
        // Only a file system that cannot reserve room gets by without.
        const int err = LastError();
        return err == ERROR_CALL_NOT_IMPLEMENTED || err == ERROR_INVALID_FUNCTION ||
                       err == ERROR_INVALID_PARAMETER || err == ERROR_NOT_SUPPORTED
                   ? 0
                   : err;
    }

    int Put(Content content, std::uint64_t size, bool& cloning) noexcept override {
        cloning = false;
        try {
            return CopyContent(Source(content), old_.Get(), size, nullptr);
        } catch (const std::bad_alloc&) {
            return ERROR_NOT_ENOUGH_MEMORY;
        }
    }

    int SyncTarget() noexcept override { return ::FlushFileBuffers(old_.Get()) ? 0 : LastError(); }

    bool TargetHolds(Content content) noexcept override {
        try {
            return SameContent(old_.Get(), Source(content));
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    HANDLE Source(Content content) const noexcept {
        return content == Content::kNew ? file_.Get() : backupFile_.Get();
    }

    void DropBackup() noexcept override {
        backupFile_.Reset();
        if (!backup_.empty()) {
            ::DeleteFileW(backup_.c_str());
            backup_.clear();
        }
    }

    Path Backup() const override { return Path(backup_); }

    bool Abandon() noexcept override {
        done_ = true;
        bool whole = true;
        file_.Reset();
        if (!temp_.empty()) {
            ::DeleteFileW(temp_.c_str());
            temp_.clear();
        }
        if (mode_ == Mode::kInPlace && Touched()) {
            whole = Restore();
        }
        if (whole) {
            DropBackup();
        }
        backupFile_.Reset();
        old_.Reset();
        return whole;
    }

    std::wstring target_;  // the name the system takes
    const CancelToken* cancel_;
    Mode mode_ = Mode::kCreate;
    Handle file_;  // where the content goes
    Handle old_;   // the existing file, while it is written in place
    bool oldReadable_ = false;
    DWORD oldAttributes_ = FILE_ATTRIBUTE_NORMAL;
    bool writeInPlace_ = false;  // a link whose file has no name of its own here
    std::wstring temp_;          // the temporary file's name, while it exists

    Handle backupFile_;
    std::wstring backup_;  // while the backup exists

    std::uint64_t size_ = 0;
};

// Only those beside the file: one in the temporary folder does not say whose
// it is.
std::vector<Path> LeftBackups(const Path& path) {
    std::vector<Path> found;
    std::error_code error;
    for (int attempt = 0; attempt < kBackupNames; ++attempt) {
        const Path candidate = BackupName(path.parent_path(), path, attempt);
        if (std::filesystem::is_regular_file(candidate, error)) {
            found.push_back(candidate);
        }
    }
    return found;
}

std::unique_ptr<ReplaceFile::Impl> ReplaceFile::Impl::Open(const Path& path,
                                                           const CancelToken* cancel) {
    return std::make_unique<Win32ReplaceFile>(path, cancel);
}

}  // namespace platform
