/*
 * Appends bytes to the newest hidden tail, which must exist, and counts characters by skipping
 * UTF-8 continuation bytes.
 */
#include "ui/qt/LineCutter.h"

#include <algorithm>

namespace ui {

void LineCutter::hide(std::string_view utf8) {
    HiddenTail& tail = tails_.back();
    tail.bytes.append(utf8.data(), static_cast<qsizetype>(utf8.size()));
    tail.characters += std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
}

}  // namespace ui
