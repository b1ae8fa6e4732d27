#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "cli/Messages.h"
#include "platform/ByteOrderMark.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertPlaylist.h"

namespace cli {

// Where the list's bytes come from: Read() fills up to `size` bytes and
// returns how many, 0 at the end.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    // How many bytes are still to come, 0 when not known.
    virtual std::uint64_t Remaining() const { return 0; }
};

// Where the result's bytes go, in order.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(std::string_view bytes) = 0;
};

// Bytes held in memory, given as a source.
class StringSource : public ByteSource {
  public:
    explicit StringSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(char* buffer, std::size_t size) override;
    std::uint64_t Remaining() const override { return bytes_.size() - at_; }

  private:
    std::string bytes_;
    std::size_t at_ = 0;
};

// Bytes gathered in memory.
class StringSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override { bytes_.append(bytes); }
    std::string& Bytes() noexcept { return bytes_; }

  private:
    std::string bytes_;
};

struct Encodings {
    std::string input;   // for input that starts with no byte-order mark
    std::string output;  // the result's; its mark comes first
    // Unmarked input in a UTF-8 `input` that is not UTF-8 but is GB18030 is
    // read as GB18030. ASCII reads the same in both, so the choice is made at
    // the first byte that is not ASCII, on that byte and the bytes that
    // follow it up to one buffer's length, which are read ahead and held;
    // later bytes do not change it.
    bool guessGb18030 = false;
    // The window's bytes unless asked otherwise: the output's byte-order mark
    // (for the encodings that have one) and CR LF line breaks, else LF.
    bool mark = true;
    bool crlf = true;
    // Unmarked GB18030 read by the exact rules into GB18030 is converted on
    // its bytes, without becoming text in between (platform/Gb18030Bytes.h);
    // false takes it through the text as every other code page, which the
    // tests hold the bytes' way against.
    bool onBytes = true;
};

// What the command line asks of an input beyond the window's rules.
struct Checks {
    // The kind the input is said to be, skNone when nothing is said: the
    // extended reading reads it as that kind, the exact one converts nothing
    // when the first line says otherwise (skTxt: when it is a header).
    playlist::TSourceKind from = playlist::skNone;
    // Nothing is written for an input that holds no list (StreamOutcome::
    // list), and one without lines raises no index error; a failure that
    // comes of a NUL cutting the text short names the NUL's line instead.
    bool listsOnly = false;
    // Extended into TXT: entries of one name and group that follow each
    // other become one "name,url1#url2" line.
    bool joinBackups = false;
};

struct StreamOutcome {
    playlist::TSourceKind kind = playlist::skNone;
    bool notice = false;
    // Whether the input is a list: its first line (the first non-blank one
    // when extended) is a header of the kind read, or a channel was read.
    bool list = true;
    bool otherKind = false;   // the first line contradicts Checks::from
    std::size_t lines = 0;    // lines read
    std::size_t nulLine = 0;  // the 1-based line whose NUL ended the text, 0 for none
    // The unmarked input's first bytes look like UTF-16 (kUtf16Le or kUtf16Be).
    platform::ByteOrderMark unmarkedUtf16 = platform::ByteOrderMark::kNone;
    std::size_t skippedEntryLines = 0;
    playlist::ReadReport report;
    std::string inputEncoding;          // what the input was read as, its mark's when marked
    bool guessedGb18030 = false;        // read as GB18030 for not being UTF-8
    std::uint64_t replacedBytes = 0;    // bytes that did not decode and became U+FFFD
    platform::Substitutes substituted;  // what the output encoding could not hold
};

// What a user is told of the NUL that ended the text on `line`.
Message NulByteText(std::size_t line);

// Raised for memory that ran out while a list was converted; says where.
class NotEnoughMemory : public std::bad_alloc {
  public:
    explicit NotEnoughMemory(Message what) : what_(std::move(what)) {}
    const char* what() const noexcept override { return what_.english.c_str(); }
    const std::string& Shown() const noexcept { return what_.shown; }

  private:
    Message what_;
};

// Converts the list that `source` gives into `target`, handing the result's
// bytes to `sink` as they are made and never holding the whole list. Reads
// and writes bytes as the window does: a byte-order mark wins over
// `encodings.input`, the result is in `encodings.output` with its mark first
// unless the result is empty, and the result is what ConvertPlaylist makes of
// the window's text. UTF-8 in and out is converted without leaving UTF-8.
//
// Throws playlist::EStringListError once the sink has the result made before
// the failing read; platform::DecodeError when marked input does not decode
// (nothing after the failing piece is written); NotEnoughMemory; what source
// and sink throw; std::invalid_argument for an unknown code page.
// `bufferSize` bounds each read and each write; tests make it small to cut
// lines and characters at every place.
StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, std::size_t bufferSize = 1 << 20);

// The same with a choice of reading; the extended one never throws
// playlist::EStringListError.
StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, playlist::TReading reading,
                            std::size_t bufferSize = 1 << 20);

// The same with the command line's checks.
StreamOutcome ConvertStream(ByteSource& source, ByteSink& sink, playlist::TTargetFormat target,
                            const Encodings& encodings, playlist::TReading reading,
                            const Checks& checks, std::size_t bufferSize = 1 << 20);

}  // namespace cli
