#pragma once

#include <cstddef>

// Hands `input` to feed(piece, last) `pieceSize` units at a time, as a stream
// arrives; at least once, so that even empty input is ended.
template <typename View, typename Feed>
void InPieces(View input, std::size_t pieceSize, Feed feed) {
    do {
        const View piece = input.substr(0, pieceSize);
        input.remove_prefix(piece.size());
        feed(piece, input.empty());
    } while (!input.empty());
}
