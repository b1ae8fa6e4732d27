/*
 * Forwards to the Impl that the system's Open made; SaveFileBytes needs its final Commit, since
 * destroying the object without one abandons what was written.
 */
#include "platform/ReplaceFile.h"

#include "platform/ReplaceFileImpl.h"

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

}  // namespace platform
