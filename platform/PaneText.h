#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ByteOrderMark.h"
#include "platform/TextEncoding.h"
#include "text/LineEnds.h"

// A pane's text as it comes from a file's bytes and goes back to them: which
// mark wins, how UTF-16 bytes decode, which line breaks a pane keeps. The
// window, its file commands and the command-line converter all read by these
// rules.

namespace platform {

// Whether `codePage` is UTF-8 under any of its names.
bool IsUtf8(std::string_view codePage);

// UTF-16 bytes after their mark, piece by piece. By hand rather than through
// a converter: the converters replace unpaired surrogates, and a pane keeps
// them as they are. A trailing odd byte is dropped; a single byte after the
// mark (half a character with nothing before it) throws DecodeError.
class Utf16BytesDecoder {
  public:
    explicit Utf16BytesDecoder(bool littleEndian) noexcept : littleEndian_(littleEndian) {}

    // Appends the units of `bytes` to `out`; `last` says no bytes follow.
    void Decode(std::string_view bytes, bool last, std::u16string& out);

  private:
    char16_t Unit(unsigned char first, unsigned char second) const noexcept {
        return static_cast<char16_t>(littleEndian_ ? first | (second << 8) : (first << 8) | second);
    }

    bool littleEndian_;
    std::optional<unsigned char> oddByte_;
    std::uint64_t seen_ = 0;
};

// The line breaks a pane keeps: every lone CR and lone LF becomes CR LF, CR LF
// stays one break (LF CR is two), and the text ends at its first NUL.
template <typename CharT>
class PaneLineBreaks {
  public:
    using View = std::basic_string_view<CharT>;

    // Hands the pane's text for the next piece of `text` to append(run), in
    // runs: text that already has CR LF breaks goes in one run.
    template <typename Append>
    void Feed(View text, Append&& append) {
        std::size_t at = 0;
        std::size_t run = 0;
        while (!ended_ && at < text.size()) {
            if (skipLf_) {
                skipLf_ = false;
                if (text[at] == CharT('\n')) {
                    run = ++at;
                    continue;
                }
            }
            const std::size_t end = text::FindLineEnd(text.data(), at, text.size());
            if (end + 1 < text.size() && text[end] == CharT('\r') && text[end + 1] == CharT('\n')) {
                at = end + 2;
                continue;
            }
            if (end > run) {
                append(text.substr(run, end - run));
            }
            if (end == text.size()) {
                return;
            }
            if (text[end] == CharT('\0')) {
                ended_ = true;
                return;
            }
            append(text::CrLf<CharT>());
            skipLf_ = text[end] == CharT('\r');
            run = at = end + 1;
        }
        if (!ended_ && run < text.size()) {
            append(text.substr(run));
        }
    }

    // A NUL came: nothing more belongs to the text.
    bool Ended() const noexcept { return ended_; }

  private:
    bool skipLf_ = false;
    bool ended_ = false;
};

// A file's bytes as a pane's text, piece by piece: what TextFromFileBytes
// gives for the whole file. The code page is only opened once the first bytes
// show that no mark decides. Throws TooLargeError as soon as the text would
// get longer than `maxUnits`; `expectedBytes` (the file's size, when known)
// lets the text's buffer be reserved once.
class PaneTextDecoder {
  public:
    explicit PaneTextDecoder(std::string_view codePage,
                             std::size_t maxUnits = std::numeric_limits<std::size_t>::max(),
                             std::uint64_t expectedBytes = 0);
    ~PaneTextDecoder();
    PaneTextDecoder(const PaneTextDecoder&) = delete;
    PaneTextDecoder& operator=(const PaneTextDecoder&) = delete;

    // Appends the text of `bytes` to `out`, which holds only what earlier
    // calls appended; `last` says no bytes follow.
    void Decode(std::string_view bytes, bool last, std::u16string& out);

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// Pane text as a file's bytes, handed to `write` in pieces of at most about a
// MiB: the encoder's mark first, nothing at all for empty text.
// `encoder` must not have been used before.
void EncodePaneText(std::u16string_view text, TextEncoder& encoder,
                    const std::function<void(std::string_view)>& write);

// A whole file's bytes as a pane's text: a byte-order mark (UTF-8, UTF-16 LE
// or BE) wins over `codePage`; every line break becomes CR LF, and the text
// ends before its first NUL. Throws DecodeError for invalid UTF-8 after a
// UTF-8 mark and for a UTF-16 mark followed by a single byte.
std::u16string TextFromFileBytes(std::string_view bytes, std::string_view codePage);

// Pane text as a whole file's bytes in `codePage`, mark first (none for empty text).
std::string FileBytesFromText(std::u16string_view text, std::string_view codePage);

}  // namespace platform
