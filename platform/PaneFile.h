#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Cancel.h"
#include "platform/Errors.h"
#include "platform/TextEncoding.h"

// A text pane's file: loading one into a pane and saving a pane to one.

namespace platform {

// The file's text in UTF-16, as TextFromFileBytes gives it: the reference
// LoadPaneUtf8, which the window uses, is checked against. Throws FileError(kOpen) when
// it cannot be opened (a directory included), FileError(kRead) when reading
// fails, DecodeError, and TooLargeError when the text would be longer than
// `maxUnits` UTF-16 units, decided as early as the file's size allows and
// without holding more than the text itself. A FIFO without a writer reads
// as empty instead of blocking.
std::u16string LoadPaneText(const Path& path, std::string_view codePage, std::size_t maxUnits);

// The same text in UTF-8, as a pane that keeps UTF-8 holds it (an unpaired
// surrogate, which UTF-8 cannot hold, is '?'). A UTF-8 file, with its mark or
// in a UTF-8 code page, never passes through UTF-16 on the way. With
// `cancel`, throws CancelledError once it is cancelled, even while a pipe's
// writer stays open and silent.
std::string LoadPaneUtf8(const Path& path, std::string_view codePage, std::size_t maxUnits,
                         const CancelToken* cancel = nullptr);

// The same text handed to `sink` a piece at a time, so that a large file
// never needs a whole-size copy on its way into a pane. Nothing is handed on
// that the whole call would not have returned, but a call that throws may
// have handed on some pieces before. With `guessGb18030`, unmarked bytes in a
// UTF-8 code page that are not UTF-8 but are GB18030 (Gb18030Guess.h) are
// read in Gb18030CodePage(); returns whether they were.
bool LoadPaneUtf8(const Path& path, std::string_view codePage, std::size_t maxUnits,
                  const CancelToken* cancel, const std::function<void(std::string_view)>& sink,
                  bool guessGb18030 = false);

// About how many bytes of UTF-8 a pane needs for a file: 0 when that cannot
// be told before reading it.
std::uint64_t PaneFileSizeHint(const Path& path) noexcept;

// Writes `text` encoded in `codePage` (mark first for the Unicode ones) through
// ReplaceFile: the reference for SavePaneUtf8, which the window uses. Returns
// what was written as the code page's substitute. Throws FileError(kCreate /
// kWrite).
Substitutes SavePaneText(const Path& path, std::u16string_view text, std::string_view codePage);

// SavePaneText for a pane's valid UTF-8 text: in a UTF-8 code page its bytes
// are written as they are, after the mark. With `cancel`, throws
// CancelledError once it is cancelled, before the new content is committed:
// the old file is then whole. That holds while a FIFO's reader takes nothing.
Substitutes SavePaneUtf8(const Path& path, std::string_view utf8, std::string_view codePage,
                         const CancelToken* cancel = nullptr);

}  // namespace platform
