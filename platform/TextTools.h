#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// What the list operations need of Unicode: regular expressions, the
// locale's collation and a key under which names compare. UTF-8 throughout.
// ICU on Linux; on Windows the system's collation and normalisation, and the
// C++ library's ECMAScript expressions, which share ICU's common syntax
// (classes, groups, alternatives, counts, anchors, $1 in replacements).

namespace platform {

// A pattern that does not compile, with the 0-based position (in
// characters) where it stopped, when the engine tells it.
class PatternError : public std::invalid_argument {
  public:
    PatternError(const std::string& what, std::optional<std::size_t> position)
        : std::invalid_argument(what), position_(position) {}
    std::optional<std::size_t> Position() const noexcept { return position_; }

  private:
    std::optional<std::size_t> position_;
};

// A regular expression.
class Pattern {
  public:
    // Throws PatternError.
    Pattern(std::string_view utf8, bool ignoreCase);
    ~Pattern();
    Pattern(Pattern&&) noexcept;
    Pattern& operator=(Pattern&&) noexcept;

    // Whether the pattern matches anywhere in `text`.
    bool Finds(std::string_view text) const;
    // Every match replaced by `replacement`, where $1 names a group.
    std::string ReplaceAll(std::string_view text, std::string_view replacement) const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The locale's collation, with numbers compared as numbers ("CCTV-2" before
// "CCTV-10").
class Collation {
  public:
    Collation();
    ~Collation();
    Collation(Collation&&) noexcept;
    Collation& operator=(Collation&&) noexcept;

    // Negative, zero or positive, as a sorts before, with or after b.
    int Compare(std::string_view a, std::string_view b) const;

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

// The key names compare by: NFC, case folded. Names come trimmed, by the
// reading's own rule of blanks.
std::string NameKey(std::string_view utf8);

}  // namespace platform
