#include "platform/PaneFile.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "platform/Gb18030Guess.h"
#include "platform/PaneFileRead.h"
#include "platform/PaneText.h"
#include "platform/ReplaceFile.h"
#include "platform/TextEncoding.h"
#include "platform/Utf8Text.h"
#include "text/LineEnds.h"
#include "text/PaneCapacity.h"

namespace platform {

namespace {

// What a cancellable save writes between two looks.
constexpr std::size_t kWritePiece = std::size_t{1} << 20;

void CheckCancel(const CancelToken* cancel) {
    if (cancel != nullptr) {
        cancel->ThrowIfCancelled();
    }
}

constexpr std::size_t kReadChunk = std::size_t{1} << 20;

// No code page takes more than four bytes for one UTF-16 unit, so a file past
// this size cannot fit, whatever it holds.
std::uint64_t ByteLimit(std::size_t maxUnits) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const auto units = static_cast<std::uint64_t>(maxUnits);
    return units > (kMax - 4) / 4 ? kMax : units * 4 + 4;
}

// Opens `path` for reading a pane's text and hands its bytes to
// onBytes(piece, last) in chunks, after onSize(bytes expected, 0 when
// unknown). Endless or growing sources stop at the same limit as a file's size.
template <typename OnSize, typename OnBytes>
void ReadPaneFile(const Path& path, std::size_t maxUnits, const CancelToken* cancel, OnSize onSize,
                  OnBytes onBytes) {
    PaneFileReader file(path, cancel);
    const std::uint64_t byteLimit = ByteLimit(maxUnits);
    const std::uint64_t expected = file.Size();
    if (expected > byteLimit) {
        throw TooLargeError();
    }
    onSize(expected);

    const auto chunk = std::make_unique_for_overwrite<char[]>(kReadChunk);
    std::uint64_t total = 0;
    for (;;) {
        CheckCancel(cancel);
        const std::size_t got = file.Read(chunk.get(), kReadChunk);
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

// UTF-8 text as a pane keeps it, from pieces of valid UTF-8: the pane's line
// breaks, at most `maxUnits` UTF-16 units.
class Utf8PaneText {
  public:
    explicit Utf8PaneText(std::size_t maxUnits) noexcept : budget_(maxUnits) {}

    void Append(std::string_view text, std::string& out) {
        const std::size_t start = out.size();
        breaks_.Feed(text, [&out](std::string_view run) { out.append(run); });
        budget_.TakeUtf8(std::string_view(out).substr(start));
    }

  private:
    text::UnitBudget budget_;
    PaneLineBreaks<char> breaks_;
};

// How the pane writes what UTF-8 cannot hold: an unpaired surrogate is '?'.
void AppendUtf8(std::u16string_view text, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            if (c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
            } else {
                out.push_back('?');
                continue;
            }
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

}  // namespace

std::u16string LoadPaneText(const Path& path, std::string_view codePage, std::size_t maxUnits) {
    std::unique_ptr<PaneTextDecoder> decoder;
    std::u16string text;
    ReadPaneFile(
        path, maxUnits, nullptr,
        [&](std::uint64_t expected) {
            decoder = std::make_unique<PaneTextDecoder>(codePage, maxUnits, expected);
        },
        [&](std::string_view bytes, bool last) { decoder->Decode(bytes, last, text); });
    return text;
}

bool LoadPaneUtf8(const Path& path, std::string_view codePage, std::size_t maxUnits,
                  const CancelToken* cancel, const std::function<void(std::string_view)>& sink,
                  bool guessGb18030) {
    const bool utf8CodePage = IsUtf8(codePage);
    std::uint64_t expected = 0;
    MarkSniff sniff;
    // Set once the first bytes have told how the file is read.
    std::optional<Utf8Decoder> utf8;
    std::unique_ptr<PaneTextDecoder> other;
    std::optional<Utf8PaneText> paneText;
    std::string decoded;
    std::u16string otherText;
    // One read chunk's worth of the pane's text, handed on before the next.
    std::string piece;
    // While the GB18030 guess waits: the bytes from the first one that is not
    // ASCII, which are decoded once it has told.
    bool guessing = false;
    std::string held;
    std::optional<Gb18030ToUtf8> gb18030;

    const auto feed = [&](std::string_view bytes, bool last) {
        piece.clear();
        if (utf8) {
            decoded.clear();
            if (gb18030) {
                gb18030->Decode(bytes, last, decoded);
            } else {
                utf8->Decode(bytes, last, decoded);
            }
            paneText->Append(decoded, piece);
        } else {
            other->Decode(bytes, last, otherText);
            // A surrogate pair may be split between two chunks.
            const bool holdBack = !last && !otherText.empty() && IsHighSurrogate(otherText.back());
            const std::size_t ready = otherText.size() - (holdBack ? 1 : 0);
            AppendUtf8(std::u16string_view(otherText).substr(0, ready), piece);
            otherText.erase(0, ready);
        }
        if (!piece.empty()) {
            sink(piece);
        }
    };
    const auto guessThenFeed = [&](std::string_view bytes, bool last) {
        if (!guessing) {
            feed(bytes, last);
            return;
        }
        if (held.empty()) {
            // ASCII reads the same either way.
            const std::size_t ascii = AsciiPrefix(bytes);
            feed(bytes.substr(0, ascii), false);
            bytes.remove_prefix(ascii);
        }
        held.append(bytes);
        if (held.size() < kGb18030LookAhead && !last) {
            return;
        }
        guessing = false;
        if (!held.empty() && IsGb18030(held, {}, last)) {
            gb18030.emplace();
        }
        const std::string bytesHeld = std::move(held);
        feed(bytesHeld, last);
    };
    ReadPaneFile(
        path, maxUnits, cancel, [&](std::uint64_t size) { expected = size; },
        [&](std::string_view bytes, bool last) {
            if (!utf8 && !other) {
                // The mark decides; a piece may be shorter than it.
                const std::optional<ByteOrderMark> mark = sniff.Take(bytes, last);
                if (!mark) {
                    return;
                }
                const bool marked = *mark == ByteOrderMark::kUtf8;
                if (marked || (utf8CodePage && *mark == ByteOrderMark::kNone)) {
                    utf8.emplace(marked);
                    paneText.emplace(maxUnits);
                    guessing = guessGb18030 && !marked;
                    guessThenFeed(marked ? std::string_view() : sniff.Head(), false);
                } else {
                    other = std::make_unique<PaneTextDecoder>(codePage, maxUnits, expected);
                    feed(sniff.Head(), false);
                }
            }
            guessThenFeed(bytes, last);
        });
    return gb18030.has_value();
}

std::string LoadPaneUtf8(const Path& path, std::string_view codePage, std::size_t maxUnits,
                         const CancelToken* cancel) {
    std::string text;
    LoadPaneUtf8(path, codePage, maxUnits, cancel,
                 [&text](std::string_view piece) { text.append(piece); });
    return text;
}

Substitutes SavePaneText(const Path& path, std::u16string_view text, std::string_view codePage) {
    // The code page is checked before the file is touched.
    TextEncoder encoder(codePage);
    ReplaceFile file(path);
    EncodePaneText(text, encoder, [&file](std::string_view bytes) { file.Write(bytes); });
    file.Commit();
    return encoder.Substituted();
}

Substitutes SavePaneUtf8(const Path& path, std::string_view utf8, std::string_view codePage,
                         const CancelToken* cancel) {
    if (!IsUtf8(codePage)) {
        // Other code pages go through UTF-16, a piece at a time.
        TextEncoder encoder(codePage);
        TextDecoder decoder("UTF-8");
        ReplaceFile file(path, cancel);
        if (!utf8.empty()) {
            file.Write(encoder.Mark());
        }
        std::u16string text;
        std::string bytes;
        for (std::size_t at = 0; at < utf8.size(); at += kWritePiece) {
            CheckCancel(cancel);
            const bool last = at + kWritePiece >= utf8.size();
            text.clear();
            bytes.clear();
            decoder.Decode(utf8.substr(at, kWritePiece), last, text);
            encoder.Encode(text, last, bytes);
            file.Write(bytes);
        }
        CheckCancel(cancel);
        file.Commit();
        return encoder.Substituted();
    }
    // The pane's own bytes are the file's, after the mark.
    ReplaceFile file(path, cancel);
    if (!utf8.empty()) {
        file.Write("\xEF\xBB\xBF");
    }
    for (std::size_t at = 0; at < utf8.size(); at += kWritePiece) {
        CheckCancel(cancel);
        file.Write(utf8.substr(at, kWritePiece));
    }
    CheckCancel(cancel);
    file.Commit();
    return {};
}

}  // namespace platform
