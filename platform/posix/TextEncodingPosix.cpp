#include "platform/TextEncoding.h"
#include "platform/TextEncodingImpl.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <type_traits>

#include "platform/ByteOrderMark.h"
#include "platform/Errors.h"
#include "platform/PaneText.h"

namespace platform {

namespace {

// Output of one converter call before it is appended to the caller's string.
constexpr std::size_t kBlock = 16 * 1024;

constexpr char16_t kReplacement = u'\uFFFD';
// What iconv-served code pages get for a character they cannot hold: every
// character set glibc's locales use holds ASCII.
constexpr std::string_view kIconvSubstitute = "?";

struct ConverterCloser {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using IcuConverter = std::unique_ptr<UConverter, ConverterCloser>;

// Owns one iconv descriptor. A failed open does not throw here, so Valid() has to be checked
// before Get() is used. Copying is deleted because two owners would close the same descriptor
// twice.
class IconvHandle {
  public:
    IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (Valid()) {
            iconv_close(handle_);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    bool Valid() const noexcept { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const noexcept { return handle_; }

  private:
    iconv_t handle_;
};

std::string CodePageName(std::string_view codePage) {
    // ICU reads an empty name as "the default converter" and iconv as "the
    // locale's"; callers always mean a named one.
    if (codePage.empty()) {
        throw std::invalid_argument("No code page given");
    }
    // The copy also supplies the terminating null that ucnv_open and iconv_open need and a
    // string_view does not promise.
    return std::string(codePage);
}

[[noreturn]] void ThrowUnknown(const std::string& name) {
    throw std::invalid_argument("Unknown code page \"" + name + "\"");
}

// Null when ICU does not know the name.
IcuConverter OpenIcu(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    IcuConverter converter(ucnv_open(name.c_str(), &status));
    // Any failure status gives null, which sends the Open functions on to iconv. ICU warnings,
    // such as one for an ambiguous alias, are not failures and keep the converter.
    if (U_FAILURE(status)) {
        converter.reset();
    }
    return converter;
}

// `name` is the code page as the caller gave it, used only for the error text, since it may be
// either `to` or `from` depending on the direction.
std::unique_ptr<IconvHandle> OpenIconv(const char* to, const char* from, const std::string& name) {
    auto handle = std::make_unique<IconvHandle>(to, from);
    if (!handle->Valid()) {
        ThrowUnknown(name);
    }
    return handle;
}

// Builds units from byte pairs, low byte first, whatever the host's byte order: AC 20 becomes
// 0x20AC. Reading through unsigned char keeps bytes of 0x80 and above from being sign-extended
// into the high half.
void AppendUtf16Le(const char* bytes, std::size_t size, std::u16string& out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        out.push_back(static_cast<char16_t>(in[i] | (in[i + 1] << 8)));
    }
}

// High surrogates come first in a pair: U+1F600 is D83D followed by DE00.
bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The text an ICU encoder is converting, for its callback to count where
// a substitute goes.
struct Substituting {
    TextEncoder::Impl* encoder;
    std::u16string_view text;
};

// ICU's own substitute callback skips default-ignorable characters (U+FEFF,
// U+200B, ...) that the code page cannot hold; a saved file must show that
// something was there.
void SubstituteEverything(const void* context, UConverterFromUnicodeArgs* args, const UChar*,
                          int32_t length, UChar32, UConverterCallbackReason reason,
                          UErrorCode* status) {
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        *status = U_ZERO_ERROR;
        ucnv_cbFromUWriteSub(args, 0, status);
        const auto* substituting = static_cast<const Substituting*>(context);
        // The source stands past the character; one cut between two texts
        // counts at the start of the second.
        const auto after = static_cast<std::size_t>(args->source - substituting->text.data());
        const auto units = static_cast<std::size_t>(length);
        substituting->encoder->Substituted(substituting->text, after > units ? after - units : 0);
    }
}

// ICU's own substitute, with the bytes it replaces counted in `context`.
void CountAndSubstitute(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits,
                        int32_t length, UConverterCallbackReason reason, UErrorCode* status) {
    // The count is in bytes, not in replacement characters: a two-byte bad sequence reported in
    // one call adds 2. `context` is the decoder's replaced_, which is not const; only ICU's
    // callback signature makes it look so.
    if (reason == UCNV_UNASSIGNED || reason == UCNV_ILLEGAL || reason == UCNV_IRREGULAR) {
        *static_cast<std::uint64_t*>(const_cast<void*>(context)) +=
            static_cast<std::uint64_t>(length);
    }
    // The null context tells ICU to substitute for every kind of error. It would read anything
    // else as an option string, so our counter must not be passed on.
    UCNV_TO_U_CALLBACK_SUBSTITUTE(nullptr, args, codeUnits, length, reason, status);
}

}  // namespace

// ---------------------------------------------------------------------------
// Decoding

class IcuDecoder final : public TextDecoder::Impl {
  public:
    // In lenient mode the converter keeps the address of replaced_, so this object has to stay
    // where it is for as long as the converter lives. Open creates it on the heap, behind a
    // unique_ptr.
    IcuDecoder(IcuConverter converter, bool strict) : converter_(std::move(converter)) {
        UErrorCode status = U_ZERO_ERROR;
        if (strict) {
            ucnv_setToUCallBack(converter_.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr,
                                nullptr, &status);
        } else {
            ucnv_setToUCallBack(converter_.get(), CountAndSubstitute, &replaced_, nullptr, nullptr,
                                &status);
        }
        if (U_FAILURE(status)) {
            throw std::runtime_error("Cannot set the converter's callback");
        }
    }

    void Decode(std::string_view bytes, bool last, std::u16string& out) override {
        // kBlock counts units here, so this takes 32 KiB of stack, twice as much as the char
        // blocks elsewhere.
        char16_t block[kBlock];
        const char* source = bytes.data();
        const char* const sourceEnd = source + bytes.size();
        for (;;) {
            char16_t* target = block;
            // Has to be reset on each round: ICU functions return at once when handed a failure
            // status, and the overflow that leads to another round is one.
            UErrorCode status = U_ZERO_ERROR;
            ucnv_toUnicode(converter_.get(), &target, block + kBlock, &source, sourceEnd, nullptr,
                           last, &status);
            // Appended before the status is looked at, so a full block is not lost, and `out`
            // keeps the text that preceded the bad bytes when DecodeError is thrown.
            out.append(block, static_cast<std::size_t>(target - block));
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                continue;
            }
            if (U_FAILURE(status)) {
                throw DecodeError();
            }
            return;
        }
    }

  private:
    IcuConverter converter_;
};

class IconvDecoder final : public TextDecoder::Impl {
  public:
    IconvDecoder(std::unique_ptr<IconvHandle> handle, bool strict)
        : handle_(std::move(handle)), strict_(strict) {}

    void Decode(std::string_view bytes, bool last, std::u16string& out) override {
        // A character cut at the previous piece's end is completed byte by
        // byte; no character set here has sequences of more than a few bytes.
        while (!pending_.empty() && !bytes.empty()) {
            pending_.push_back(bytes.front());
            bytes.remove_prefix(1);
            std::string held;
            // Emptying pending_ first is what ends the loop: Convert refills it only if the
            // character is still unfinished. With one byte of a three-byte character held, the
            // first round converts two bytes and holds both again, and the second converts all
            // three and leaves pending_ empty.
            held.swap(pending_);
            Convert(held, false, out);
        }
        // Still holding bytes here means `bytes` has run out. Convert puts them back for the next
        // piece or, on the last one, treats them as undecodable.
        if (!pending_.empty()) {
            std::string held;
            held.swap(pending_);
            Convert(held, last, out);
        } else {
            Convert(bytes, last, out);
        }
        if (last) {
            pending_.clear();
            char block[kBlock];
            char* target = block;
            std::size_t room = sizeof block;
            // A null input makes iconv write whatever output it still owes and return to its
            // initial state.
            iconv(handle_->Get(), nullptr, nullptr, &target, &room);
            AppendUtf16Le(block, static_cast<std::size_t>(target - block), out);
        }
    }

  private:
    // Converts `bytes`; an unfinished character at their end is kept in
    // pending_ unless `last`.
    void Convert(std::string_view bytes, bool last, std::u16string& out) {
        char block[kBlock];
        // iconv's interface takes a non-const input pointer it never writes through.
        char* source = const_cast<char*>(bytes.data());
        std::size_t left = bytes.size();
        while (left > 0) {
            char* target = block;
            std::size_t room = sizeof block;
            const std::size_t rc = iconv(handle_->Get(), &source, &left, &target, &room);
            // errno is read right away, before the append below can allocate and change it.
            const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
            AppendUtf16Le(block, static_cast<std::size_t>(target - block), out);
            // On E2BIG the block was full; iconv has already moved `source` and `left` past what
            // it converted, so the next round resumes there. Without an error `left` is 0 and the
            // loop ends.
            if (error == 0 || error == E2BIG) {
                continue;
            }
            if (error == EINVAL && !last) {
                // `source` now points at the first byte of the unfinished character. pending_ is
                // empty whenever Convert is called, so nothing held is overwritten.
                pending_.assign(source, left);
                return;
            }
            // An undecodable byte (or a cut-off character at the very end):
            // it stands for one replacement and decoding goes on after it.
            if (strict_) {
                throw DecodeError();
            }
            out.push_back(kReplacement);
            ++replaced_;
            // Only one byte is skipped, so the next is tried as the start of a new character. Two
            // bytes in a row that cannot be decoded give two replacements and add 2 to replaced_.
            ++source;
            --left;
        }
    }

    std::unique_ptr<IconvHandle> handle_;
    bool strict_;
    // First bytes of a character whose rest is expected in the next piece.
    std::string pending_;
};

std::unique_ptr<TextDecoder::Impl> TextDecoder::Impl::Open(std::string_view codePage, bool strict) {
    const std::string name = CodePageName(codePage);
    if (IcuConverter converter = OpenIcu(name)) {
        return std::make_unique<IcuDecoder>(std::move(converter), strict);
    }
    // The byte order is spelled out because plain "UTF-16" would let iconv choose it and add a
    // byte order mark, while AppendUtf16Le expects bare little-endian units.
    return std::make_unique<IconvDecoder>(OpenIconv("UTF-16LE", name.c_str(), name), strict);
}

// ---------------------------------------------------------------------------
// Encoding

class IcuEncoder final : public TextEncoder::Impl {
  public:
    explicit IcuEncoder(IcuConverter converter) : converter_(std::move(converter)) {
        UErrorCode status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter_.get(), SubstituteEverything, &substituting_, nullptr,
                              nullptr, &status);
        if (U_FAILURE(status)) {
            throw std::runtime_error("Cannot set the converter's substitute");
        }
        const char* name = ucnv_getName(converter_.get(), &status);
        if (U_SUCCESS(status) && name != nullptr) {
            if (ucnv_compareNames(name, "UTF-8") == 0) {
                mark_ = kUtf8Mark;
            } else if (ucnv_compareNames(name, "UTF-16LE") == 0) {
                mark_ = kUtf16LeMark;
            } else if (ucnv_compareNames(name, "UTF-16BE") == 0) {
                mark_ = kUtf16BeMark;
            }
        }
    }

    std::string_view Mark() const noexcept override { return mark_; }

    void Encode(std::u16string_view text, bool last, std::string& out) override {
        substituting_.text = text;
        char block[kBlock];
        const char16_t* source = text.data();
        const char16_t* const sourceEnd = source + text.size();
        for (;;) {
            char* target = block;
            UErrorCode status = U_ZERO_ERROR;
            ucnv_fromUnicode(converter_.get(), &target, block + kBlock, &source, sourceEnd, nullptr,
                             last, &status);
            out.append(block, static_cast<std::size_t>(target - block));
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                continue;
            }
            if (U_FAILURE(status)) {
                // The callback substitutes everything; this is ICU failing.
                throw std::runtime_error(std::string("Text conversion failed: ") +
                                         u_errorName(status));
            }
            return;
        }
    }

  private:
    IcuConverter converter_;
    std::string_view mark_;
    Substituting substituting_{this, {}};
};

class IconvEncoder final : public TextEncoder::Impl {
  public:
    explicit IconvEncoder(std::unique_ptr<IconvHandle> handle) : handle_(std::move(handle)) {}

    std::string_view Mark() const noexcept override { return {}; }

    void Encode(std::u16string_view text, bool last, std::string& out) override {
        // iconv reads little-endian bytes; a high surrogate at a block's end
        // waits for its pair in the next block or piece.
        char bytes[kBlock];
        constexpr std::size_t kUnits = kBlock / 2;
        std::size_t next = 0;
        do {
            std::size_t units = 0;
            // Where in `text` the block's first unit stands; a unit held from
            // the text before counts at the start.
            const std::size_t first = next;
            std::size_t heldUnits = 0;
            if (held_ != 0) {
                PutUnit(bytes, units++, held_);
                held_ = 0;
                heldUnits = 1;
            }
            while (units < kUnits && next < text.size()) {
                PutUnit(bytes, units++, text[next++]);
            }
            const bool final = last && next == text.size();
            if (!final && units > 0) {
                const char16_t end = UnitAt(bytes, units - 1);
                if (IsHighSurrogate(end)) {
                    held_ = end;
                    --units;
                }
            }
            Convert(bytes, units * 2, out, [&](std::size_t unit) {
                Substituted(text, first + (unit > heldUnits ? unit - heldUnits : 0));
            });
        } while (next < text.size());
        if (last) {
            char block[kBlock];
            char* target = block;
            std::size_t room = sizeof block;
            iconv(handle_->Get(), nullptr, nullptr, &target, &room);
            out.append(block, static_cast<std::size_t>(target - block));
        }
    }

  private:
    static void PutUnit(char* bytes, std::size_t index, char16_t unit) {
        bytes[2 * index] = static_cast<char>(unit & 0xFF);
        bytes[2 * index + 1] = static_cast<char>(unit >> 8);
    }

    static char16_t UnitAt(const char* bytes, std::size_t index) {
        const auto* in = reinterpret_cast<const unsigned char*>(bytes);
        return static_cast<char16_t>(in[2 * index] | (in[2 * index + 1] << 8));
    }

    // `substituted(unit)` is told the block's unit that got a substitute.
    template <typename Substituted>
    void Convert(char* bytes, std::size_t size, std::string& out, Substituted substituted) {
        char block[kBlock];
        char* source = bytes;
        std::size_t left = size;
        while (left > 0) {
            char* target = block;
            std::size_t room = sizeof block;
            const std::size_t rc = iconv(handle_->Get(), &source, &left, &target, &room);
            const int error = rc == static_cast<std::size_t>(-1) ? errno : 0;
            out.append(block, static_cast<std::size_t>(target - block));
            if (error == 0 || error == E2BIG) {
                continue;
            }
            // A character the set cannot hold, an unpaired surrogate, or a
            // high surrogate at the very end: one substitute each.
            std::size_t skip = 2;
            if (left >= 4 && IsHighSurrogate(UnitAt(source, 0)) &&
                IsLowSurrogate(UnitAt(source, 1))) {
                skip = 4;
            }
            out.append(kIconvSubstitute);
            substituted(static_cast<std::size_t>(source - bytes) / 2);
            source += std::min(skip, left);
            left -= std::min(skip, left);
        }
    }

    std::unique_ptr<IconvHandle> handle_;
    // High surrogate waiting for its partner. Zero can mean "none" because only high surrogates
    // are stored.
    char16_t held_ = 0;
};

std::unique_ptr<TextEncoder::Impl> TextEncoder::Impl::Open(std::string_view codePage) {
    const std::string name = CodePageName(codePage);
    if (IcuConverter converter = OpenIcu(name)) {
        return std::make_unique<IcuEncoder>(std::move(converter));
    }
    // The code page is the target here, the reverse of the decoder's call; PutUnit produces the
    // little-endian input named as the source.
    return std::make_unique<IconvEncoder>(OpenIconv(name.c_str(), "UTF-16LE", name));
}

namespace {

struct LocaleFree {
    void operator()(locale_t locale) const noexcept { freelocale(locale); }
};

}  // namespace

const std::string& SystemCodePage() {
    // A locale object of its own, so the process-wide locale stays untouched.
    static const std::string codePage = [] {
        const std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree> locale(
            newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0)));
        // newlocale returns null when the requested locale cannot be loaded, for instance because
        // it is not installed.
        if (!locale) {
            return std::string("UTF-8");
        }
        const char* codeset = nl_langinfo_l(CODESET, locale.get());
        // Copied because the returned text belongs to the locale object, which is freed when the
        // lambda returns.
        const std::string name = codeset != nullptr ? codeset : "";
        // "ANSI_X3.4-1968" is glibc's name for ASCII, reported in the plain "C" locale. UTF-8
        // encodes all ASCII text identically and can hold everything else too.
        if (name.empty() || name == "ANSI_X3.4-1968" || name == "ASCII") {
            return std::string("UTF-8");
        }
        return name;
    }();
    return codePage;
}

bool IsUtf8(std::string_view codePage) {
    const std::string name(codePage);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.c_str(), &status));
    // Asking the opened converter for its type accepts any alias ICU knows, such as "utf8". A name
    // ICU cannot open gives false instead of an exception.
    return U_SUCCESS(status) && converter && ucnv_getType(converter.get()) == UCNV_UTF8;
}

}  // namespace platform
