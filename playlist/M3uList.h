#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A list held whole as channels, for the operations that need every channel
// at once (merge, rename, filter, deduplicate, sort). It is kept in M3U, the
// form that holds everything the three forms carry: each channel keeps its
// lines as they stood, so one that no operation changed is written back
// byte for byte, and the other forms are written from it by the extended
// reading. Text is UTF-8 throughout.

namespace playlist {

struct M3uChannel {
    // Its lines as they stood: the lines before its entry line since the
    // previous channel (comments, #EXTGRP, player options), the entry line,
    // the lines up to its address, the address and its backups.
    std::vector<std::string> lines;
    std::size_t entryLine = 0;  // index of the entry line in `lines`
    std::string name;
    std::string group;
    std::string tvgName;
    std::vector<std::string> addresses;  // the first plays; the others are backups

    // Gives the channel `name`, in its entry line too.
    void Rename(std::string name);
    // Adds `address` as a backup line after the channel's last line, unless
    // the channel has it already.
    void AddBackup(const std::string& address);
};

struct M3uList {
    std::string header;  // the #EXTM3U line as it stood, "#EXTM3U" when the list had none
    std::vector<M3uChannel> channels;
    std::vector<std::string> trailing;  // lines after the last channel

    // The EPG addresses of the header (url-tvg and x-tvg-url, comma-separated
    // lists), in order.
    std::vector<std::string> EpgAddresses() const;
    // Appends `other`'s channels and trailing lines, and those of its EPG
    // addresses this header does not name yet.
    void Merge(M3uList&& other);
};

// Reads an M3U list as the extended reading writes an M3U source into M3U:
// every line kept, blank lines aside.
M3uList ReadM3uList(std::string_view utf8);

// The list's text, a line break after each line.
std::string M3uText(const M3uList& list);

}  // namespace playlist
