// The streamed conversion must give, byte for byte, what the window gives for
// the same file: decode it whole, convert, encode the result. Covers the
// UTF-8 path that never leaves UTF-8, the UTF-16 path, marks, invalid bytes,
// the GB18030 guess and reads cut anywhere.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "cli/StreamConvert.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertPlaylist.h"
#include "support/MemoryStreams.h"
#include "support/StreamOutcome.h"

using namespace playlist;

namespace {

using Outcome = StreamOutcome;

}  // namespace

// First byte: target (low two bits), code pages (next two) and the buffers'
// size (high four; small, so that pieces end everywhere and runs stay fast).
// Second byte: how many bytes each read gives (0 for all at once). The rest
// is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    static const cli::Encodings kEncodings[] = {
        {"UTF-8", "UTF-8"},
        {"UTF-8", "UTF-8", true},
        {"GB18030", "UTF-8"},
        {"windows-1252", "UTF-16LE"},
    };
    const auto target = static_cast<TTargetFormat>(data[0] % 3);
    const cli::Encodings& encodings = kEncodings[(data[0] >> 2) % 4];
    const std::size_t bufferSize = 4 + 4 * (data[0] >> 4);
    const std::size_t piece = data[1] == 0 ? std::size_t{1} << 20 : data[1];
    const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);

    // The guess goes with the extended reading, as in playlist-convert; whatever
    // it chose, the result is the window's in that encoding.
    const TReading reading = encodings.guessGb18030 ? rdExtended : rdExact;
    std::string readAs;
    const Outcome streamed = ByStream(file, target, encodings, piece, bufferSize, reading, &readAs);
    cli::Encodings window = encodings;
    if (!readAs.empty()) {
        window.input = readAs;
    }
    if (!(streamed == ByWindow(file, target, window, reading))) {
        std::abort();
    }
    return 0;
}
