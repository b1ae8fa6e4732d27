#include "playlist/M3uList.h"

#include <algorithm>
#include <utility>

#include "playlist/AsciiFold.h"
#include "playlist/TStringList.h"
#include "playlist/detail/ExtendedLines.h"

namespace playlist {

namespace {

using View = std::string_view;

// Where the display name of an entry line starts and how long it is: after
// the comma that separates it from the attributes. The end of the line, with
// no length, when it has none.
std::pair<std::size_t, std::size_t> DisplayName(View line) {
    extended::M3uEntry<char> entry;
    if (!extended::ReadM3uEntry(line, entry) || entry.name.empty() ||
        entry.name.data() == entry.tvgName.data()) {
        return {line.size(), 0};
    }
    return {static_cast<std::size_t>(entry.name.data() - line.data()), entry.name.size()};
}

// The value of `key="..."` in `line`, the key in letters of any case; empty
// when it has none. Header lines are short: every place is tried.
View QuotedValue(View line, View key) {
    for (std::size_t at = 0; at + key.size() < line.size(); ++at) {
        if (!StartsWithFolded(line.substr(at), key) ||
            (at > 0 && extended::IsKeyChar(line[at - 1]))) {
            continue;
        }
        const std::size_t open = at + key.size();
        if (line.substr(open).starts_with("=\"")) {
            const std::size_t close = line.find('"', open + 2);
            if (close != View::npos) {
                return line.substr(open + 2, close - open - 2);
            }
        }
    }
    return {};
}

std::vector<std::string> SplitCommas(View list) {
    std::vector<std::string> parts;
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        const View part = extended::Trim(list.substr(0, comma));
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        list = comma == View::npos ? View() : list.substr(comma + 1);
    }
    return parts;
}

}  // namespace

void M3uChannel::Rename(std::string newName) {
    std::string& line = lines[entryLine];
    const auto [at, length] = DisplayName(line);
    if (length == 0) {
        if (!line.ends_with(',')) {
            line += ',';
        }
        line += newName;
    } else {
        line.replace(at, length, newName);
    }
    name = std::move(newName);
}

void M3uChannel::AddBackup(const std::string& address) {
    if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
        addresses.push_back(address);
        lines.push_back(address);
    }
}

std::vector<std::string> M3uList::EpgAddresses() const {
    std::vector<std::string> all;
    for (const View key : {View("url-tvg"), View("x-tvg-url")}) {
        for (std::string& address : SplitCommas(QuotedValue(header, key))) {
            if (std::find(all.begin(), all.end(), address) == all.end()) {
                all.push_back(std::move(address));
            }
        }
    }
    return all;
}

void M3uList::Merge(M3uList&& other) {
    const std::vector<std::string> own = EpgAddresses();
    std::string added;
    for (const std::string& address : other.EpgAddresses()) {
        if (std::find(own.begin(), own.end(), address) == own.end() &&
            added.find(address) == std::string::npos) {
            added += (added.empty() ? "" : ",") + address;
        }
    }
    if (!added.empty()) {
        // Into the header's own list where it has one, else a list of its own.
        const View value = QuotedValue(header, "x-tvg-url").empty()
                               ? QuotedValue(header, "url-tvg")
                               : QuotedValue(header, "x-tvg-url");
        if (!value.empty()) {
            header.insert(static_cast<std::size_t>(value.data() - header.data()) + value.size(),
                          "," + added);
        } else {
            header += " x-tvg-url=\"" + added + '"';
        }
    }
    // Lines after one list's last channel stay before the next list's first.
    if (!other.channels.empty() && !trailing.empty()) {
        auto& lines = other.channels.front().lines;
        lines.insert(lines.begin(), trailing.begin(), trailing.end());
        other.channels.front().entryLine += trailing.size();
        trailing.clear();
    }
    channels.insert(channels.end(), std::make_move_iterator(other.channels.begin()),
                    std::make_move_iterator(other.channels.end()));
    trailing.insert(trailing.end(), std::make_move_iterator(other.trailing.begin()),
                    std::make_move_iterator(other.trailing.end()));
}

M3uList ReadM3uList(std::string_view utf8) {
    M3uList list;
    list.header = "#EXTM3U";
    // Room for a channel of every two short lines: growing moves them all.
    constexpr std::size_t kBytesPerChannel = 64;
    list.channels.reserve(utf8.size() / kBytesPerChannel);
    BasicLineReader<char> reader(utf8);
    std::vector<std::string> pending;  // lines that go with the next channel
    M3uChannel channel;
    bool open = false;       // `channel` has its entry line
    bool addressed = false;  // and its address
    std::string lineGroup;   // the last #EXTGRP since the previous address
    const auto flush = [&] {
        if (open && addressed) {
            list.channels.push_back(std::move(channel));
        } else if (open) {
            // An entry without an address stays in the list as lines.
            pending.insert(pending.begin(), channel.lines.begin(), channel.lines.end());
        }
        channel = {};
        open = addressed = false;
    };
    bool first = true;
    View line;
    while (reader.Next(line)) {
        const View text = extended::Trim(line);
        if (text.empty()) {
            continue;
        }
        if (first) {
            first = false;
            if (StartsWithFolded(text, "#EXTM3U")) {
                list.header = std::string(line);
                continue;
            }
        }
        if (text.front() == '#') {
            extended::M3uEntry<char> entry;
            if (extended::ReadM3uEntry(text, entry)) {
                flush();
                channel.lines = std::move(pending);
                pending.clear();
                channel.entryLine = channel.lines.size();
                channel.lines.emplace_back(line);
                channel.name = std::string(entry.name);
                channel.tvgName = std::string(entry.tvgName);
                channel.group = entry.group.empty() ? lineGroup : std::string(entry.group);
                open = true;
                continue;
            }
            if (View group; extended::ReadM3uGroup(text, group)) {
                lineGroup = std::string(group);
                if (open && !addressed && channel.group.empty()) {
                    channel.group = lineGroup;
                }
            }
            (open && !addressed ? channel.lines : pending).emplace_back(line);
            continue;
        }
        View address;
        if (open && extended::ReadM3uAddress(text, address)) {
            channel.addresses.emplace_back(address);
            channel.lines.emplace_back(line);
            if (!addressed) {
                addressed = true;
                lineGroup.clear();
            }
            continue;
        }
        (open && !addressed ? channel.lines : pending).emplace_back(line);
    }
    flush();
    list.trailing = std::move(pending);
    return list;
}

std::string M3uText(const M3uList& list) {
    std::size_t size = list.header.size() + 1;
    for (const M3uChannel& channel : list.channels) {
        for (const std::string& line : channel.lines) {
            size += line.size() + 1;
        }
    }
    for (const std::string& line : list.trailing) {
        size += line.size() + 1;
    }
    std::string text;
    text.reserve(size);
    text += list.header;
    text += '\n';
    for (const M3uChannel& channel : list.channels) {
        for (const std::string& line : channel.lines) {
            text += line;
            text += '\n';
        }
    }
    for (const std::string& line : list.trailing) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace playlist
