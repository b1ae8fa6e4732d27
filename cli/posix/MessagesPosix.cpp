#include <libintl.h>

#include <filesystem>
#include <system_error>

#include "cli/Messages.h"

namespace cli {
namespace {

constexpr const char* kDomain = "playlist-convert";

}  // namespace

void UseMessageCatalogs() {
    // The program may run from its build folder or any prefix: the catalogs
    // are where the build and the install put them, relative to it.
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path catalogs = self.parent_path() / PLC_LOCALE_FROM_PROGRAM;
        ::bindtextdomain(kDomain, catalogs.c_str());
    }
    // glibc would hand translations over in the locale's character set; the
    // messages are put together in UTF-8 and converted once, on their way
    // out, with the file names they carry left as they are.
    ::bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Tr(const char* message) {
    return ::dgettext(kDomain, message);
}

const char* TrN(const char* one, const char* many, std::uint64_t n) {
    return ::dngettext(kDomain, one, many, static_cast<unsigned long>(n));
}

}  // namespace cli
