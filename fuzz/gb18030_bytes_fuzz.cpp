// GB18030 read into GB18030 runs the exact rules on its bytes and the
// extended ones on UTF-8 made of them by tables; that must give, byte for
// byte, and tell, count for count, what the way through the text gives, and
// the window's bytes: valid characters of every length, bytes that do not
// decode, characters cut between reads.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/StreamConvert.h"
#include "playlist/ConvertPlaylist.h"
#include "support/StreamOutcome.h"

using namespace playlist;

// First byte: target (low two bits), the extended reading (the third) and
// the buffers' size (high four; small, so that pieces end everywhere). Second byte: how many bytes
// each read gives (0 for all at once). The rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const auto target = static_cast<TTargetFormat>(data[0] % 4 % 3);
    const TReading reading = (data[0] & 4) != 0 ? rdExtended : rdExact;
    const std::size_t bufferSize = 4 + 4 * (data[0] >> 4);
    const std::size_t piece = data[1] == 0 ? std::size_t{1} << 20 : data[1];
    const std::string file(reinterpret_cast<const char*>(data + 2), size - 2);

    const cli::Encodings bytes{"GB18030", "GB18030"};
    cli::Encodings text = bytes;
    text.onBytes = false;
    const StreamTold expected = ToldByStream(file, target, text, piece, bufferSize, reading);
    if (!(ToldByStream(file, target, bytes, piece, bufferSize, reading) == expected)) {
        std::abort();
    }
    // Marked UTF-8 that does not decode leaves what came before it written.
    const StreamOutcome window = ByWindow(file, target, text, reading);
    if (window.decodeError != expected.outcome.decodeError ||
        (!window.decodeError && window.bytes != expected.outcome.bytes)) {
        std::abort();
    }
    return 0;
}
