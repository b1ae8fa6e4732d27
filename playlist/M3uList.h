#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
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

// A channel's addresses: the first plays, the others are backups. Most
// channels have one, held in place, so a million channels take no
// allocation each for them.
class Addresses {
  public:
    using value_type = std::string_view;
    using iterator = std::string_view*;
    using const_iterator = const std::string_view*;

    Addresses() noexcept = default;
    Addresses(std::initializer_list<std::string_view> addresses) : Addresses() {
        for (const std::string_view address : addresses) {
            push_back(address);
        }
    }
    Addresses(const Addresses& other) : Addresses() { *this = other; }
    Addresses(Addresses&& other) noexcept : Addresses() { Swap(other); }
    Addresses& operator=(const Addresses& other) {
        if (this != &other) {
            clear();
            for (const std::string_view address : other) {
                push_back(address);
            }
        }
        return *this;
    }
    Addresses& operator=(Addresses&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~Addresses() {
        if (capacity_ > 1) {
            delete[] store_.many;
        }
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::string_view* data() noexcept { return capacity_ > 1 ? store_.many : &store_.one; }
    const std::string_view* data() const noexcept {
        return capacity_ > 1 ? store_.many : &store_.one;
    }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size_; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size_; }
    std::string_view& operator[](std::size_t i) noexcept { return data()[i]; }
    std::string_view operator[](std::size_t i) const noexcept { return data()[i]; }
    std::string_view front() const noexcept { return data()[0]; }

    void push_back(std::string_view address) {
        if (size_ == capacity_) {
            auto* grown = new std::string_view[2 * capacity_];
            std::copy(begin(), end(), grown);
            if (capacity_ > 1) {
                delete[] store_.many;
            }
            store_.many = grown;
            capacity_ *= 2;
        }
        data()[size_++] = address;
    }
    void clear() noexcept { size_ = 0; }

    friend bool operator==(const Addresses& a, const Addresses& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const Addresses& a, const std::vector<std::string_view>& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

  private:
    void Swap(Addresses& other) noexcept {
        std::swap(store_, other.store_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    // The address itself while the capacity is 1, else where they are.
    union Store {
        std::string_view one;
        std::string_view* many;
    };
    Store store_{std::string_view()};
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 1;
};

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
    Addresses addresses;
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
    void Keep(std::unique_ptr<std::string> text);

  private:
    // Each text stays in its own place, also as the list moves or merges.
    std::vector<std::unique_ptr<std::string>> texts_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0;  // of the last block
};

// Reads M3U text as ReadM3uList does, a piece at a time, so a list too large
// to hold can be read channel by channel. Each channel goes to `take` once
// its last line has been read; its views are valid during that call only.
class M3uReader {
  public:
    using Take = std::function<void(M3uChannel&)>;
    explicit M3uReader(Take take) : take_(std::move(take)) {}

    // Reads the lines of `text`, which holds the text from position `at` on:
    // from Needed() or before, up to a line break, or to the text's end
    // before Finish(). Lines read before are not read again.
    void Read(std::string_view text, std::size_t at);
    // Ends the last channel; Trailing() then points into the last text read.
    void Finish();

    // The first position whose bytes later reads still need.
    std::size_t Needed() const noexcept;
    // Whether the first line that is not blank has been read, and the header
    // it makes.
    bool HeaderRead() const noexcept { return !first_; }
    const std::string& Header() const noexcept { return header_; }
    std::string_view Trailing() const noexcept { return trailing_; }

  private:
    struct Span {
        std::size_t at = 0;
        std::size_t size = 0;
    };
    Span SpanOf(std::string_view part) const noexcept;
    std::string_view ViewOf(Span span) const noexcept;
    void Line(std::string_view line);
    void Hold(std::string_view line);
    void Flush();

    static constexpr std::size_t kNone = std::string_view::npos;
    Take take_;
    const char* data_ = nullptr;  // the text read, and its position
    std::size_t dataAt_ = 0;
    std::size_t position_ = 0;  // where the next line starts
    bool ended_ = false;        // a NUL ended the text
    bool first_ = true;
    std::string header_ = "#EXTM3U";
    std::string_view trailing_;
    std::size_t pending_ = kNone;  // where the lines that belong to no channel yet start
    std::size_t pendingEnd_ = 0;
    // The channel being read, by position: the text it is in may move
    // between reads.
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    bool open_ = false;       // it has its entry line
    bool addressed_ = false;  // and its address
    std::size_t entryAt_ = 0;
    std::size_t entryLength_ = 0;
    Span name_, group_, tvgName_;
    std::vector<Span> addresses_;
    Span lineGroup_;  // the last #EXTGRP since the previous address
    M3uChannel channel_;
};

// Reads an M3U list as the extended reading writes an M3U source into M3U:
// every line kept.
M3uList ReadM3uList(std::string utf8);

// Where merged lists meet: the EPG addresses of `other` that `header` does
// not name yet join its own.
void JoinEpgAddresses(std::string& header, std::string_view other);
// The lines of `first`, then those of `second`, as merged lists' lines join.
std::string JoinedLines(std::string_view first, std::string_view second);

// The list's text, a line break after each line; in pieces to `write`.
// `order`, when not empty, gives the channels' order: order[j] is the j-th.
std::string M3uText(const M3uList& list);
void WriteM3uText(const M3uList& list, const std::function<void(std::string_view)>& write,
                  const std::vector<std::size_t>& order = {});

}  // namespace playlist
