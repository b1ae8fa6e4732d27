/*
 * Reads an M3U list into channels, edits them and writes them back with comments and other loose
 * lines kept. Channels hold views into text the list owns: an edit builds a new text, gives it to
 * Keep() and points the channel at it, while earlier texts stay, so views into them remain valid.
 * M3uReader works on positions in the whole source and turns them into views only when a channel
 * or the trailing lines are complete, which lets the source arrive in pieces. Its Line() sorts the
 * lines, Hold() keeps the loose ones, and Flush() hands over a finished channel.
 */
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
    // A name that starts where the tvg-name value does was taken from that attribute, so the line
    // has no display name of its own.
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
        // A key character just before the match means it is the tail of a longer key, not `key`
        // itself.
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

// The header's EPG addresses (url-tvg and x-tvg-url), in order.
std::vector<std::string> EpgAddressesOf(View header) {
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

}  // namespace

std::string_view M3uList::Keep(std::string text) {
    // Short texts, such as a renamed channel's, are laid end to end in
    // blocks: a million of them take a few allocations, not two each.
    constexpr std::size_t kBlock = 1 << 16;
    if (text.size() > kBlock / 8) {
        texts_.push_back(std::make_unique<std::string>(std::move(text)));
        return *texts_.back();
    }
    // A text is never split over blocks: with 60000 bytes used, 5536 are left, so one of 6000
    // starts a new block. Growing `blocks_` moves only the pointers, so views into older blocks
    // hold.
    if (blocks_.empty() || kBlock - used_ < text.size()) {
        blocks_.push_back(std::make_unique<char[]>(kBlock));
        used_ = 0;
    }
    char* at = blocks_.back().get() + used_;
    std::copy(text.begin(), text.end(), at);
    used_ += text.size();
    return {at, text.size()};
}

// For text that already has views into it: the string object stays at its address, so they remain
// valid.
void M3uList::Keep(std::unique_ptr<std::string> text) {
    texts_.push_back(std::move(text));
}

void M3uList::Rename(M3uChannel& channel, std::string_view name) {
    const View line = channel.text.substr(channel.entryAt, channel.entryLength);
    auto [at, length] = DisplayName(line);
    std::string entry(line);
    // In "#EXTINF:-1,Old" the name is the 3 characters at 11 and is replaced there; with no name,
    // a comma is added unless the line ends in one, and the name goes after it.
    if (length == 0) {
        if (!entry.ends_with(',')) {
            entry += ',';
        }
        at = entry.size();
    }
    entry.replace(at, length, name);
    std::string text(channel.text.substr(0, channel.entryAt));
    text += entry;
    text += channel.text.substr(channel.entryAt + channel.entryLength);
    // The text and the name move to the new copy; `entryAt` holds because nothing before the entry
    // line changed. The group and address views go on pointing into the earlier text.
    channel.text = Keep(std::move(text));
    // Named as the reading would name it, blanks around taken off.
    channel.name = extended::Trim(channel.text.substr(channel.entryAt + at, name.size()));
    channel.entryLength = entry.size();
}

void M3uList::AddBackup(M3uChannel& channel, std::string_view address) {
    if (std::find(channel.addresses.begin(), channel.addresses.end(), address) !=
        channel.addresses.end()) {
        return;
    }
    std::string text(channel.text);
    text += '\n';
    text += address;
    channel.text = Keep(std::move(text));
    channel.addresses.push_back(channel.text.substr(channel.text.size() - address.size()));
}

void M3uList::SetAttribute(M3uChannel& channel, std::string_view key, std::string_view value) {
    const View line = channel.text.substr(channel.entryAt, channel.entryLength);
    // The attributes end at the first comma outside quotes; the name follows.
    std::size_t end = 0;
    // In `a="x,y",Name` the comma between x and y is passed over and `end` is the one before Name;
    // with no such comma it is the line's end.
    for (bool quoted = false; end < line.size() && (quoted || line[end] != ','); ++end) {
        quoted ^= line[end] == '"';
    }
    std::string entry(line);
    const std::string pair = std::string(key) + "=\"";
    std::size_t at = 0;
    for (;; ++at) {
        at = View(entry).substr(0, end).find(pair, at);
        if (at == View::npos || at == 0 || !extended::IsKeyChar(entry[at - 1])) {
            break;
        }
    }
    // A value closed before `end` is replaced in place; otherwise a new attribute goes in at
    // `end`, just before the comma and the name.
    if (const std::size_t close = at == View::npos ? at : entry.find('"', at + pair.size());
        close != View::npos && close < end) {
        entry.replace(at + pair.size(), close - at - pair.size(), value);
    } else {
        entry.insert(end, " " + pair + std::string(value) + '"');
    }
    std::string text(channel.text.substr(0, channel.entryAt));
    text += entry;
    text += channel.text.substr(channel.entryAt + channel.entryLength);
    channel.text = Keep(std::move(text));
    channel.entryLength = entry.size();
    // Read again as the reading reads it: the group may be what was set.
    extended::M3uEntry<char> read;
    if (extended::ReadM3uEntry(channel.text.substr(channel.entryAt, channel.entryLength), read)) {
        channel.name = read.name;
        channel.tvgName = read.tvgName;
        // An empty group is not taken over, as the channel's group may have come from a group line
        // instead.
        if (!read.group.empty()) {
            channel.group = read.group;
        }
    }
}

// Swaps two whole lines: "E\na\nb\nc" with `backup` 2 becomes "E\nc\nb\na", and lines between the
// two stay where they are. `backup` indexes `addresses`, so it must be below its size.
void M3uList::PutFirst(M3uChannel& channel, std::size_t backup) {
    // The lines that hold the two addresses, after the entry line.
    std::size_t at = channel.entryAt + channel.entryLength;
    std::pair<std::size_t, std::size_t> lines[2] = {{View::npos, 0}, {View::npos, 0}};
    for (std::size_t found = 0; at < channel.text.size() && found < 2;) {
        const std::size_t start = at + 1;
        const std::size_t end = std::min(channel.text.find('\n', start), channel.text.size());
        View address;
        if (extended::ReadM3uAddress(extended::Trim(channel.text.substr(start, end - start)),
                                     address) &&
            address == channel.addresses[found == 0 ? 0 : backup]) {
            lines[found++] = {start, end - start};
        }
        at = end;
    }
    if (lines[1].first == View::npos) {
        return;
    }
    const View text = channel.text;
    std::string swapped(text.substr(0, lines[0].first));
    swapped += text.substr(lines[1].first, lines[1].second);
    swapped += text.substr(lines[0].first + lines[0].second,
                           lines[1].first - lines[0].first - lines[0].second);
    swapped += text.substr(lines[0].first, lines[0].second);
    swapped += text.substr(lines[1].first + lines[1].second);
    channel.text = Keep(std::move(swapped));
    std::swap(channel.addresses[0], channel.addresses[backup]);
}

std::vector<std::string> M3uList::EpgAddresses() const {
    return EpgAddressesOf(header);
}

void JoinEpgAddresses(std::string& header, std::string_view other) {
    const std::vector<std::string> own = EpgAddressesOf(header);
    std::string added;
    for (const std::string& address : EpgAddressesOf(other)) {
        if (std::find(own.begin(), own.end(), address) == own.end() &&
            added.find(address) == std::string::npos) {
            added += (added.empty() ? "" : ",") + address;
        }
    }
    if (added.empty()) {
        return;
    }
    // Into the header's own list where it has one, else a list of its own.
    const View value = QuotedValue(header, "x-tvg-url").empty() ? QuotedValue(header, "url-tvg")
                                                                : QuotedValue(header, "x-tvg-url");
    // `value` is a view into `header`, so its end is the place before the closing quote:
    // url-tvg="a" joined with b becomes url-tvg="a,b".
    if (!value.empty()) {
        header.insert(static_cast<std::size_t>(value.data() - header.data()) + value.size(),
                      "," + added);
    } else {
        header += " x-tvg-url=\"" + added + '"';
    }
}

std::string JoinedLines(std::string_view first, std::string_view second) {
    if (first.empty() || second.empty()) {
        return std::string(first.empty() ? second : first);
    }
    std::string lines(first);
    lines += '\n';
    lines += second;
    return lines;
}

void M3uList::Merge(M3uList&& other) {
    JoinEpgAddresses(header, other.header);
    // The other list's channels view these texts, so ownership moves along; the bytes themselves
    // stay where they are.
    texts_.insert(texts_.end(), std::make_move_iterator(other.texts_.begin()),
                  std::make_move_iterator(other.texts_.end()));
    // Its last block is full as far as this list knows: later texts start one.
    blocks_.insert(blocks_.begin(), std::make_move_iterator(other.blocks_.begin()),
                   std::make_move_iterator(other.blocks_.end()));
    // Lines after one list's last channel stay before the next list's first.
    if (!trailing.empty() && !other.channels.empty()) {
        M3uChannel& first = other.channels.front();
        first.before = first.before.empty() ? trailing : Keep(JoinedLines(trailing, first.before));
        trailing = {};
    }
    channels.insert(channels.end(), std::make_move_iterator(other.channels.begin()),
                    std::make_move_iterator(other.channels.end()));
    if (!other.trailing.empty()) {
        trailing = trailing.empty() ? other.trailing : Keep(JoinedLines(trailing, other.trailing));
    }
}

// Counts from the start of the source, not of the buffer: 20 bytes into a piece that begins at
// 1000 is 1020. So a span outlives the buffer it was made from.
M3uReader::Span M3uReader::SpanOf(View part) const noexcept {
    if (part.empty()) {
        return {};
    }
    return {dataAt_ + static_cast<std::size_t>(part.data() - data_), part.size()};
}

// Works only while the current buffer reaches back to the span, which is what Needed() is for.
View M3uReader::ViewOf(Span span) const noexcept {
    return span.size == 0 ? View() : View(data_ + (span.at - dataAt_), span.size);
}

// Text before the position returned can be dropped, and the next text given to Read() must begin
// no later than it. A group is counted apart because its line can lie before the entry that uses
// it.
std::size_t M3uReader::Needed() const noexcept {
    std::size_t needed = position_;
    if (pending_ != kNone) {
        needed = std::min(needed, pending_);
    }
    if (open_) {
        needed = std::min(needed, start_);
        if (group_.size != 0) {
            needed = std::min(needed, group_.at);
        }
    }
    if (lineGroup_.size != 0) {
        needed = std::min(needed, lineGroup_.at);
    }
    return needed;
}

void M3uReader::Read(View text, std::size_t at) {
    // Set before the test below, so that views made by Finish() use the newest buffer even after a
    // NUL.
    data_ = text.data();
    dataAt_ = at;
    if (ended_) {
        return;
    }
    View rest = text.substr(position_ - at);
    // The reading of a whole text ends at its first NUL.
    if (const std::size_t nul = rest.find('\0'); nul != View::npos) {
        rest = rest.substr(0, nul);
        ended_ = true;
    }
    BasicLineReader<char> reader(rest);
    View line;
    while (reader.Next(line)) {
        Line(line);
    }
    // Without a NUL the whole piece counts as read, its last line included, so a piece has to end
    // where a line ends.
    position_ = ended_ ? position_ + rest.size() : at + text.size();
}

void M3uReader::Hold(View line) {
    const Span span = SpanOf(line);
    // Computed apart from the span, because SpanOf() gives an empty line no position.
    const std::size_t at = dataAt_ + static_cast<std::size_t>(line.data() - data_);
    // Between an entry line and its first address a line is the channel's own. After the address
    // it is undecided: it waits as pending until a backup, another entry or the end claims it.
    if (open_ && !addressed_) {
        end_ = at + span.size;
        return;
    }
    if (pending_ == kNone) {
        pending_ = at;
    }
    pendingEnd_ = at + line.size();
}

void M3uReader::Flush() {
    if (open_ && addressed_) {
        channel_.text = ViewOf({start_, end_ - start_});
        channel_.entryAt = entryAt_ - start_;
        channel_.entryLength = entryLength_;
        channel_.name = ViewOf(name_);
        channel_.group = ViewOf(group_);
        channel_.tvgName = ViewOf(tvgName_);
        channel_.addresses.clear();
        for (const Span address : addresses_) {
            channel_.addresses.push_back(ViewOf(address));
        }
        take_(channel_);
        channel_.before = {};
    } else if (open_) {
        // An entry without an address stays in the list as lines.
        pending_ = start_;
        pendingEnd_ = end_;
    }
    addresses_.clear();
    group_ = {};
    open_ = addressed_ = false;
}

void M3uReader::Line(View line) {
    const std::size_t at = dataAt_ + static_cast<std::size_t>(line.data() - data_);
    const View text = extended::Trim(line);
    if (text.empty()) {
        if (!first_) {
            Hold(line);
        }
        return;
    }
    // Only the first non-blank line can be the header; when it is none, it is read on below as an
    // ordinary line.
    if (first_) {
        first_ = false;
        if (StartsWithFolded(text, "#EXTM3U")) {
            header_ = std::string(line);
            return;
        }
    }
    if (text.front() == '#') {
        extended::M3uEntry<char> entry;
        if (extended::ReadM3uEntry(text, entry)) {
            // Flush() comes before `start_` is set because it may leave an addressless entry
            // pending, which then opens this channel's text. With "# note" and a one-byte break
            // pending before the entry line, `entryAt` comes out as 7.
            Flush();
            start_ = pending_ != kNone ? pending_ : at;
            pending_ = kNone;
            end_ = at + line.size();
            entryAt_ = at;
            entryLength_ = line.size();
            name_ = SpanOf(entry.name);
            tvgName_ = SpanOf(entry.tvgName);
            group_ = entry.group.empty() ? lineGroup_ : SpanOf(entry.group);
            open_ = true;
            return;
        }
        if (View group; extended::ReadM3uGroup(text, group)) {
            lineGroup_ = SpanOf(group);
            if (open_ && !addressed_ && group_.size == 0) {
                group_ = lineGroup_;
            }
        }
        Hold(line);
        return;
    }
    View address;
    if (open_ && extended::ReadM3uAddress(text, address)) {
        // A backup after other lines takes them into its channel.
        addresses_.push_back(SpanOf(address));
        end_ = at + line.size();
        pending_ = kNone;
        // The first address uses up the group line, so it does not reach the next entry; later
        // addresses are backups.
        if (!addressed_) {
            addressed_ = true;
            lineGroup_ = {};
        }
        return;
    }
    Hold(line);
}

void M3uReader::Finish() {
    // Comes first, since an open entry without an address becomes pending lines and so part of the
    // trailing text.
    Flush();
    if (pending_ != kNone) {
        trailing_ = ViewOf({pending_, pendingEnd_ - pending_});
    }
}

M3uList ReadM3uList(std::string utf8) {
    M3uList list;
    // Owned by the list before it is read, so the channels' views point into text that lasts as
    // long as the list.
    const View all = list.Keep(std::move(utf8));
    // Room for a channel of every two short lines: growing moves them all.
    constexpr std::size_t kBytesPerChannel = 64;
    list.channels.reserve(all.size() / kBytesPerChannel);
    M3uReader reader([&list](M3uChannel& channel) { list.channels.push_back(std::move(channel)); });
    reader.Read(all, 0);
    reader.Finish();
    list.header = reader.Header();
    list.trailing = reader.Trailing();
    return list;
}

void WriteM3uText(const M3uList& list, const std::function<void(std::string_view)>& write,
                  const std::vector<std::size_t>& order) {
    write(list.header);
    write("\n");
    for (std::size_t j = 0; j < list.channels.size(); ++j) {
        // `order` holds the channel's index for each place, so {2, 0, 1} writes the third channel
        // first; when not empty it needs an entry for every channel.
        const M3uChannel& channel = list.channels[order.empty() ? j : order[j]];
        if (!channel.before.empty()) {
            write(channel.before);
            write("\n");
        }
        write(channel.text);
        write("\n");
    }
    if (!list.trailing.empty()) {
        write(list.trailing);
        write("\n");
    }
}

std::string M3uText(const M3uList& list) {
    // An upper bound: the break after `before` is counted even when nothing is written for it.
    std::size_t size = list.header.size() + 1 + list.trailing.size() + 1;
    for (const M3uChannel& channel : list.channels) {
        size += channel.before.size() + 1 + channel.text.size() + 1;
    }
    std::string text;
    text.reserve(size);
    WriteM3uText(list, [&text](std::string_view piece) { text += piece; });
    return text;
}

}  // namespace playlist
