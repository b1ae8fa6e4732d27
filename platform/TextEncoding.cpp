#include "platform/TextEncoding.h"

#include <langinfo.h>
#include <locale.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "platform/Errors.h"

namespace platform {

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter OpenConverter(std::string_view codePage) {
    // ICU reads an empty name as "the default converter"; callers always mean
    // a named one.
    if (codePage.empty()) {
        throw std::invalid_argument("No code page given");
    }
    const std::string name(codePage);
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(name.c_str(), &status));
    if (U_FAILURE(status) || !converter) {
        throw std::invalid_argument("Unknown code page \"" + name + "\"");
    }
    return converter;
}

// One pass through the converter; the buffer only grows for converters that
// make more than one UTF-16 unit of a byte, which none of the usual ones do.
std::u16string Decode(UConverter* converter, std::string_view bytes) {
    std::u16string text(bytes.size() + 16, u'\0');
    const char* source = bytes.data();
    const char* const sourceEnd = source + bytes.size();
    std::size_t written = 0;
    for (;;) {
        char16_t* target = text.data() + written;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(converter, &target, text.data() + text.size(), &source, sourceEnd, nullptr,
                       true, &status);
        written = static_cast<std::size_t>(target - text.data());
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            text.resize(text.size() + text.size() / 2 + 16);
            continue;
        }
        if (U_FAILURE(status)) {
            throw EEncodingError();
        }
        break;
    }
    text.resize(written);
    return text;
}

// By hand rather than through ICU: its UTF-16 converters replace unpaired
// surrogates, and a pane keeps them as they are.
std::u16string DecodeUtf16(std::string_view bytes, bool littleEndian) {
    std::u16string text(bytes.size() / 2, u'\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const int low = littleEndian ? 0 : 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char16_t>(in[2 * i + low] | (in[2 * i + 1 - low] << 8));
    }
    return text;
}

// Copies text[0, size) to out[0, outSize) with every lone CR and lone LF made a
// CR LF. Runs from the back, so `out` may be `text` itself with room to grow.
void WriteBreaks(const char16_t* text, std::size_t size, char16_t* out, std::size_t outSize) {
    std::size_t read = size;
    std::size_t write = outSize;
    while (read > 0 && (read != write || text != out)) {
        const char16_t c = text[--read];
        if (c == u'\n') {
            out[--write] = u'\n';
            if (read > 0 && text[read - 1] == u'\r') {
                --read;
            }
            out[--write] = u'\r';
        } else if (c == u'\r') {
            out[--write] = u'\n';
            out[--write] = u'\r';
        } else {
            out[--write] = c;
        }
    }
}

// Drops everything from the first NUL, then makes every line break CR LF:
// count first, then write once, in place when the buffer has room.
void NormaliseText(std::u16string& text) {
    text.erase(std::find(text.begin(), text.end(), u'\0'), text.end());

    const std::size_t size = text.size();
    std::size_t added = 0;
    for (std::size_t i = 0; i < size; ++i) {
        if (text[i] == u'\r') {
            if (i + 1 < size && text[i + 1] == u'\n') {
                ++i;
            } else {
                ++added;
            }
        } else if (text[i] == u'\n') {
            ++added;
        }
    }
    if (added == 0) {
        return;
    }

    if (size + added <= text.capacity()) {
        text.resize(size + added);
        WriteBreaks(text.data(), size, text.data(), text.size());
    } else {
        // Growing would double the capacity and copy; an exact new buffer is
        // written once instead.
        std::u16string out(size + added, u'\0');
        WriteBreaks(text.data(), size, out.data(), out.size());
        text.swap(out);
    }
}

bool StartsWith(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

std::string_view MarkFor(UConverter* converter) {
    UErrorCode status = U_ZERO_ERROR;
    const char* name = ucnv_getName(converter, &status);
    if (U_FAILURE(status) || name == nullptr) {
        return {};
    }
    if (ucnv_compareNames(name, "UTF-8") == 0) {
        return "\xEF\xBB\xBF";
    }
    if (ucnv_compareNames(name, "UTF-16LE") == 0) {
        return "\xFF\xFE";
    }
    if (ucnv_compareNames(name, "UTF-16BE") == 0) {
        return "\xFE\xFF";
    }
    return {};
}

struct LocaleFree {
    void operator()(locale_t locale) const noexcept { freelocale(locale); }
};

}  // namespace

std::u16string TextFromFileBytes(std::string_view bytes, std::string_view codePage) {
    constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
    constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
    constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

    std::u16string text;
    if (StartsWith(bytes, kUtf8Mark)) {
        Converter converter = OpenConverter("UTF-8");
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                            &status);
        if (U_FAILURE(status)) {
            throw EEncodingError();
        }
        text = Decode(converter.get(), bytes.substr(kUtf8Mark.size()));
    } else if (StartsWith(bytes, kUtf16LeMark) || StartsWith(bytes, kUtf16BeMark)) {
        // A lone byte after the mark is half a character with nothing before
        // it; later odd bytes are a cut-off tail and are dropped.
        if (bytes.size() == 3) {
            throw EEncodingError();
        }
        text = DecodeUtf16(bytes.substr(2), StartsWith(bytes, kUtf16LeMark));
    } else {
        Converter converter = OpenConverter(codePage);
        text = Decode(converter.get(), bytes);
    }
    NormaliseText(text);
    return text;
}

std::string FileBytesFromText(std::u16string_view text, std::string_view codePage) {
    Converter converter = OpenConverter(codePage);
    if (text.empty()) {
        return {};
    }

    const std::string_view mark = MarkFor(converter.get());
    std::string bytes(mark.size() + text.size() + text.size() / 2 + 16, '\0');
    mark.copy(bytes.data(), mark.size());
    std::size_t written = mark.size();
    const char16_t* source = text.data();
    const char16_t* const sourceEnd = source + text.size();
    for (;;) {
        char* target = bytes.data() + written;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_fromUnicode(converter.get(), &target, bytes.data() + bytes.size(), &source, sourceEnd,
                         nullptr, true, &status);
        written = static_cast<std::size_t>(target - bytes.data());
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            bytes.resize(bytes.size() * 2);
            continue;
        }
        if (U_FAILURE(status)) {
            throw EEncodingError();
        }
        break;
    }
    bytes.resize(written);
    return bytes;
}

const std::string& SystemCodePage() {
    // A locale object of its own, so the process-wide locale stays untouched.
    static const std::string codePage = [] {
        const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree> locale(
            newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0)));
        if (!locale) {
            return std::string("UTF-8");
        }
        const char* codeset = nl_langinfo_l(CODESET, locale.get());
        const std::string name = codeset != nullptr ? codeset : "";
        if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII") {
            return std::string("UTF-8");
        }
        return name;
    }();
    return codePage;
}

}  // namespace platform
