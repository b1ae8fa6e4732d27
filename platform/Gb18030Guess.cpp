#include "platform/Gb18030Guess.h"

#include <stdexcept>

#include "platform/Utf8Text.h"

namespace platform {
namespace {

// Whether `decoder` decodes `first`, then `then`, without replacing a byte;
// a part at a time, so that the text it makes stays small.
template <typename Text, typename Decoder>
bool DecodesCleanly(Decoder& decoder, std::string_view first, std::string_view then, bool last) {
    constexpr std::size_t kPart = 64 * 1024;
    Text text;
    for (const bool second : {false, true}) {
        const std::string_view bytes = second ? then : first;
        std::size_t at = 0;
        do {
            text.clear();
            const std::string_view part = bytes.substr(at, kPart);
            at += part.size();
            decoder.Decode(part, second && last && at == bytes.size(), text);
            if (decoder.Replaced() != 0) {
                return false;
            }
        } while (at < bytes.size());
    }
    return true;
}

}  // namespace

const std::string& Gb18030CodePage() {
    static const std::string page = [] {
        try {
            TextDecoder probe("GB18030");
            return std::string("GB18030");
        } catch (const std::invalid_argument&) {
            return std::string("GBK");
        }
    }();
    return page;
}

bool IsGb18030(std::string_view ahead, std::string_view more, bool ended) {
    Utf8Decoder utf8(false);
    if (DecodesCleanly<std::string>(utf8, ahead, more, ended)) {
        return false;
    }
    // Opened only now: its tables cost memory that UTF-8 input need not pay.
    TextDecoder gb18030(Gb18030CodePage());
    return DecodesCleanly<std::u16string>(gb18030, ahead, more, ended);
}

}  // namespace platform
