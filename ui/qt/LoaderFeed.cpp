/*
 * Passes text from the adding thread to a loader thread through a small ring of reused blocks.
 * add() fills a block without the lock, handOn() queues it and gets an empty one, and run() feeds
 * queued blocks to the loader and returns them cleared. One mutex guards the queues and flags; one
 * condition variable serves both directions.
 */
#include "ui/qt/LoaderFeed.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <new>
#include <utility>

#include "ui/qt/EditorLoader.h"

namespace ui {
namespace {

// Enough for the loader's thread to find the next block ready whenever it
// looks, however the other thread's work comes in bursts.
constexpr std::size_t kBlocks = 8;

std::string NewBlock() {
    std::string block;
    block.reserve(LoaderFeed::kBlockBytes);
    return block;
}

}  // namespace

// thread_ is the last member, so run() starts after everything it uses is built. blocks_ starts at
// 1 to count filling_.
LoaderFeed::LoaderFeed(ILoader& loader)
    : loader_(loader), filling_(NewBlock()), blocks_(1), thread_(&LoaderFeed::run, this) {}

LoaderFeed::~LoaderFeed() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
}

void LoaderFeed::add(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t taken = std::min(bytes.size(), kBlockBytes - filling_.size());
        filling_.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (filling_.size() == kBlockBytes) {
            std::unique_lock lock(mutex_);
            handOn(lock);
        }
    }
}

void LoaderFeed::handOn(std::unique_lock<std::mutex>& lock) {
    throwIfFailed();
    full_.push_back(std::move(filling_));
    changed_.notify_all();
    // Allocating after unlocking lets the loader's thread go on meanwhile. Once eight blocks
    // exist, the adding thread waits for one to come back.
    if (free_.empty() && blocks_ < kBlocks) {
        ++blocks_;
        lock.unlock();
        filling_ = NewBlock();
        return;
    }
    changed_.wait(lock, [this] { return !free_.empty() || failed_; });
    throwIfFailed();
    filling_ = std::move(free_.back());
    free_.pop_back();
}

void LoaderFeed::finish() {
    if (thread_.joinable()) {
        {
            const std::lock_guard lock(mutex_);
            if (!filling_.empty()) {
                full_.push_back(std::move(filling_));
            }
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    // The thread has been joined, so failed_ can be read without the lock; handOn() calls this
    // while holding it.
    throwIfFailed();
}

void LoaderFeed::throwIfFailed() {
    if (failed_) {
        throw std::bad_alloc();
    }
}

void LoaderFeed::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stop_ || done_ || !full_.empty(); });
        // done_ still lets the queue run empty first, while stop_ leaves at once and drops what is
        // queued.
        if (stop_ || full_.empty()) {
            return;
        }
        std::string block = std::move(full_.front());
        full_.pop_front();
        lock.unlock();
        const bool taken =
            loader_.AddData(block.data(), static_cast<std::ptrdiff_t>(block.size())) ==
            QsciScintillaBase::SC_STATUS_OK;
        block.clear();
        lock.lock();
        if (!taken) {
            failed_ = true;
            changed_.notify_all();
            return;
        }
        free_.push_back(std::move(block));
        changed_.notify_all();
    }
}

}  // namespace ui
