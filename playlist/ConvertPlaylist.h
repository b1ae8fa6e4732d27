#pragma once

#include <string_view>

#include "playlist/ExtendedReading.h"
#include "playlist/TStringList.h"

namespace playlist {

// Equal to the item index of the format choice; arrives as a plain integer,
// so values outside the enumerators are possible and convert nothing.
enum TTargetFormat : int { tfTxt = 0, tfM3u = 1, tfDpl = 2 };

// skTxt is only ever found by the extended reading.
enum class TSourceKind { skNone, skM3u, skDpl, skTxt };
using enum TSourceKind;

// Shown when the source already is in the target format.
inline constexpr std::u16string_view kNoConversionNotice = u"不需要转换！";

// Appends the converted list to `result` and returns whether the notice is
// requested. The conversion of a whole UTF-16 text into a line list: the
// window and playlist-convert run the same rules through LineConverter over
// their own text (ConvertText, ConvertStream), and this is the reference
// they are checked against. Throws EStringListError; `result` then keeps what was appended
// before the failing read.
bool ConvertPlaylist(std::u16string_view sourceText, TTargetFormat target, TStringList& result);

// The same with a choice of reading; rdExact gives exactly the call above.
// `report`, when given, is filled when the call returns.
bool ConvertPlaylist(std::u16string_view sourceText, TTargetFormat target, TStringList& result,
                     TReading reading, ReadReport* report = nullptr);

}  // namespace playlist
