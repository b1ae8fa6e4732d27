#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cli/StreamConvert.h"
#include "platform/Errors.h"
#include "platform/PaneText.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertPlaylist.h"
#include "support/MemoryStreams.h"

// A file's conversion, compared between the window's way and the streamed one.
struct StreamOutcome {
    std::string bytes;
    bool notice = false;
    std::optional<std::ptrdiff_t> failedAt;
    bool decodeError = false;
    bool operator==(const StreamOutcome&) const = default;
};

// What the window makes of the file: open, convert, save.
inline StreamOutcome ByWindow(const std::string& file, playlist::TTargetFormat target,
                              const cli::Encodings& encodings,
                              playlist::TReading reading = playlist::rdExact) {
    StreamOutcome o;
    std::u16string text;
    try {
        text = platform::TextFromFileBytes(file, encodings.input);
    } catch (const platform::DecodeError&) {
        o.decodeError = true;
        return o;
    }
    playlist::TStringList result;
    try {
        o.notice = playlist::ConvertPlaylist(text, target, result, reading);
    } catch (const playlist::EStringListError& e) {
        o.failedAt = e.Index();
    }
    o.bytes = platform::FileBytesFromText(result.Text(), encodings.output);
    return o;
}

// Everything the streamed conversion tells of a file beyond its bytes, for
// holding one way of streaming against another.
struct StreamTold {
    StreamOutcome outcome;
    std::uint64_t replacedBytes = 0;
    platform::Substitutes substituted;
    std::size_t lines = 0;
    playlist::ReadReport report;
    std::string inputEncoding;
    bool operator==(const StreamTold&) const = default;
};

inline StreamTold ToldByStream(const std::string& file, playlist::TTargetFormat target,
                               const cli::Encodings& encodings, std::size_t piece,
                               std::size_t bufferSize,
                               playlist::TReading reading = playlist::rdExact) {
    StreamTold told;
    cli::MemorySource source(file, piece);
    cli::MemorySink sink;
    try {
        const cli::StreamOutcome outcome =
            cli::ConvertStream(source, sink, target, encodings, reading, bufferSize);
        told.outcome.notice = outcome.notice;
        told.replacedBytes = outcome.replacedBytes;
        told.substituted = outcome.substituted;
        told.lines = outcome.lines;
        told.report = outcome.report;
        told.inputEncoding = outcome.inputEncoding;
    } catch (const playlist::EStringListError& e) {
        told.outcome.failedAt = e.Index();
    } catch (const platform::DecodeError&) {
        told.outcome.decodeError = true;
    }
    told.outcome.bytes = sink.Bytes();
    return told;
}

// The same file streamed, read `piece` bytes at a time through buffers of
// `bufferSize`; `readAs`, when given, gets the encoding the input was read in.
// A file that does not decode gives no bytes, as the window's way.
inline StreamOutcome ByStream(const std::string& file, playlist::TTargetFormat target,
                              const cli::Encodings& encodings, std::size_t piece,
                              std::size_t bufferSize,
                              playlist::TReading reading = playlist::rdExact,
                              std::string* readAs = nullptr) {
    StreamTold told = ToldByStream(file, target, encodings, piece, bufferSize, reading);
    if (readAs != nullptr) {
        *readAs = told.inputEncoding;
    }
    if (told.outcome.decodeError) {
        told.outcome.bytes.clear();
    }
    return told.outcome;
}
