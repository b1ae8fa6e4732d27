#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A list held whole as channels, for the operations that need every channel
// at once (merge, rename, filter, deduplicate, sort). It is kept in M3U, the
// form that holds everything the three forms carry: each channel keeps its
// lines as they stood, so one that no operation changed is written back
// byte for byte, and the other forms are written from it by the extended
// reading. Text is UTF-8 throughout. A channel's texts are views into the
// list's own buffers, so a million channels cost a few allocations, not
// millions.

namespace playlist {

class M3uList;

struct M3uChannel {
    // What came after the previous list's last channel, before this one's
    // lines; only a merge sets it.
    std::string_view before;
    // Its lines as they stood, line breaks between them: the lines since the
    // previous channel (comments, #EXTGRP, player options), the entry line,
    // the lines up to its address, the address and its backups.
    std::string_view text;
    std::size_t entryAt = 0;      // where the entry line starts in `text`
    std::size_t entryLength = 0;  // and its length
    std::string_view name;
    std::string_view group;
    std::string_view tvgName;
    std::vector<std::string_view> addresses;  // the first plays; the others are backups
};

class M3uList {
  public:
    std::string header = "#EXTM3U";  // the #EXTM3U line as it stood, or that when it had none
    std::vector<M3uChannel> channels;
    std::string_view trailing;  // lines after the last channel

    M3uList() = default;
    M3uList(M3uList&&) noexcept = default;
    M3uList& operator=(M3uList&&) noexcept = default;
    M3uList(const M3uList&) = delete;
    M3uList& operator=(const M3uList&) = delete;

    // Gives `channel` (one of this list's) `name`, in its entry line too.
    void Rename(M3uChannel& channel, std::string_view name);
    // Adds `address` as a backup line after the channel's last line, unless
    // the channel has it already.
    void AddBackup(M3uChannel& channel, std::string_view address);
    // Sets the attribute `key` (lower case) of the channel's entry line to
    // `value`, which holds no quote: in its place when the line has it, else
    // after the other attributes.
    void SetAttribute(M3uChannel& channel, std::string_view key, std::string_view value);
    // Swaps the channel's first address with its backup `backup`, lines and all.
    void PutFirst(M3uChannel& channel, std::size_t backup);

    // The EPG addresses of the header (url-tvg and x-tvg-url, comma-separated
    // lists), in order.
    std::vector<std::string> EpgAddresses() const;
    // Appends `other`'s channels and trailing lines, and those of its EPG
    // addresses this header does not name yet.
    void Merge(M3uList&& other);

    // Text the list's views may point into; it stays where it is as more comes.
    std::string_view Keep(std::string text);

  private:
    // Each text stays in its own place, also as the list moves or merges.
    std::vector<std::unique_ptr<std::string>> texts_;
};

// Reads an M3U list as the extended reading writes an M3U source into M3U:
// every line kept.
M3uList ReadM3uList(std::string utf8);

// The list's text, a line break after each line.
std::string M3uText(const M3uList& list);

}  // namespace playlist
