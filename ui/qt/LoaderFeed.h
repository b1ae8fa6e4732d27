#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class ILoader;

namespace ui {

// Hands a large text to the editor's loader on a thread of its own, a block
// at a time, while the text is still being made: the editor indexes every
// byte it takes in, which costs as much as reading or converting the list,
// and so the two overlap instead of following each other. A few blocks go
// round, so what is in flight stays small and its memory warm.
class LoaderFeed {
  public:
    // A block's worth, from the thread that makes the text, is the most the
    // loader's thread lags behind.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 18;

    explicit LoaderFeed(ILoader& loader);
    // Gives up what is not loaded yet.
    ~LoaderFeed();
    LoaderFeed(const LoaderFeed&) = delete;
    LoaderFeed& operator=(const LoaderFeed&) = delete;

    // Throws std::bad_alloc once the editor has refused a block.
    void add(std::string_view bytes);
    // Waits until the loader has taken all that was added; then the loader is
    // the caller's again. Throws as add() does.
    void finish();

  private:
    void handOn(std::unique_lock<std::mutex>& lock);
    void run();
    void throwIfFailed();

    ILoader& loader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string filling_;
    std::deque<std::string> full_;
    std::vector<std::string> free_;
    std::size_t blocks_ = 0;
    bool done_ = false;
    bool stop_ = false;
    bool failed_ = false;
    std::thread thread_;
};

}  // namespace ui
