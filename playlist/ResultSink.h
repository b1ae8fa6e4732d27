#pragma once

#include <concepts>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace playlist {

// Result lines handed on together: laid end to end in Text(), each followed
// by the line end of the sink they are for.
template <typename CharT>
class ResultLines {
  public:
    using View = std::basic_string_view<CharT>;

    // `bounds` holds where each line starts in `text`, then the text's end.
    ResultLines(View text, std::span<const std::size_t> bounds, std::size_t lineEnd) noexcept
        : text_(text), bounds_(bounds), lineEnd_(lineEnd) {}

    View Text() const noexcept { return text_; }
    std::size_t Count() const noexcept { return bounds_.size() - 1; }
    // Where line `i` starts in Text(); Start(Count()) is Text().size().
    std::size_t Start(std::size_t i) const noexcept { return bounds_[i]; }
    // Line `i`, without its line end.
    View operator[](std::size_t i) const noexcept {
        return View(text_.data() + bounds_[i], bounds_[i + 1] - bounds_[i] - lineEnd_);
    }

  private:
    View text_;
    std::span<const std::size_t> bounds_;
    std::size_t lineEnd_;
};

// Where the engine writes result lines. It gathers them and hands them on a
// batch at a time, so that a sink costs one call per batch, not per line.
// Every call into the engine hands on the lines it made before it returns,
// or before it throws EStringListError.
template <typename CharT>
class ResultSink {
  public:
    using View = std::basic_string_view<CharT>;

    explicit ResultSink(View lineEnd = {}) noexcept : lineEnd_(lineEnd) {}

    // What the engine writes after each line; it must outlive the sink.
    View LineEnd() const noexcept { return lineEnd_; }

    virtual void Take(const ResultLines<CharT>& lines) = 0;

    // Room for at least `size` units that the sink lends the engine for the
    // lines to come, or none: lines written in it and handed to Take() there
    // need not be copied again. The room lasts until the next call into the
    // sink.
    virtual std::span<CharT> Lend(std::size_t size) {
        static_cast<void>(size);
        return {};
    }

    // A line longer than a batch holds, as its pieces laid end to end and
    // without the line end: a sink that can pass it on piece by piece need
    // not hold a copy of it.
    virtual void TakeLong(std::span<const View> pieces) {
        std::basic_string<CharT> line;
        for (const View piece : pieces) {
            line += piece;
        }
        const std::size_t bounds[] = {0, line.size() + lineEnd_.size()};
        line += lineEnd_;
        Take(ResultLines<CharT>(line, bounds, lineEnd_.size()));
    }

  protected:
    ~ResultSink() = default;
    ResultSink(const ResultSink&) = default;
    ResultSink& operator=(const ResultSink&) = default;

  private:
    View lineEnd_;
};

// A function called with each result line, f(line), for callers that take
// lines one at a time.
template <typename F, typename CharT>
concept LineFunction = !std::derived_from<std::remove_cvref_t<F>, ResultSink<CharT>> &&
                       std::invocable<F&, std::basic_string_view<CharT>>;

template <typename CharT, typename F>
class LineFunctionSink final : public ResultSink<CharT> {
  public:
    explicit LineFunctionSink(F& f) noexcept : f_(f) {}

    void Take(const ResultLines<CharT>& lines) override {
        for (std::size_t i = 0; i < lines.Count(); ++i) {
            f_(lines[i]);
        }
    }

  private:
    F& f_;
};

// Hands lines on to `to` after calling check(), once a batch: a check too
// costly for every line, such as whether the work was cancelled.
template <typename CharT, typename Check>
class CheckedSink final : public ResultSink<CharT> {
  public:
    CheckedSink(ResultSink<CharT>& to, Check check)
        : ResultSink<CharT>(to.LineEnd()), to_(to), check_(std::move(check)) {}

    void Take(const ResultLines<CharT>& lines) override {
        check_();
        to_.Take(lines);
    }
    std::span<CharT> Lend(std::size_t size) override { return to_.Lend(size); }
    void TakeLong(std::span<const std::basic_string_view<CharT>> pieces) override {
        check_();
        to_.TakeLong(pieces);
    }

  private:
    ResultSink<CharT>& to_;
    Check check_;
};

}  // namespace playlist
