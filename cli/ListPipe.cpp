#include "cli/ListPipe.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "cli/FileStreams.h"
#include "cli/Interruptions.h"
#include "platform/Cancel.h"

namespace cli {

void BytePipe::Write(std::string bytes) {
    if (bytes.empty()) {
        return;
    }
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return held_ < capacity_ || abandoned_; });
    if (abandoned_) {
        throw Broken();
    }
    held_ += bytes.size();
    pieces_.push_back(std::move(bytes));
    changed_.notify_all();
}

void BytePipe::Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

void BytePipe::Fail(std::exception_ptr error) {
    const std::lock_guard lock(mutex_);
    failed_ = true;
    error_ = std::move(error);
    changed_.notify_all();
}

std::size_t BytePipe::Read(char* buffer, std::size_t size) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pieces_.empty() || closed_ || failed_; });
    if (failed_) {
        if (error_) {
            std::rethrow_exception(error_);
        }
        throw Broken();
    }
    std::size_t read = 0;
    while (read < size && !pieces_.empty()) {
        const std::string& piece = pieces_.front();
        const std::size_t n = std::min(size - read, piece.size() - front_);
        std::memcpy(buffer + read, piece.data() + front_, n);
        read += n;
        front_ += n;
        if (front_ == piece.size()) {
            held_ -= piece.size();
            pieces_.pop_front();
            front_ = 0;
        }
    }
    changed_.notify_all();
    return read;
}

void BytePipe::Abandon() {
    const std::lock_guard lock(mutex_);
    abandoned_ = true;
    changed_.notify_all();
}

namespace {

// Pieces of about the size the reading end takes at once.
constexpr std::size_t kPiece = 1 << 20;

}  // namespace

void PipeWriter::Write(std::string_view bytes) {
    if (piece_.capacity() < kPiece) {
        piece_.reserve(kPiece + kPiece / 4);
    }
    piece_ += bytes;
    if (piece_.size() >= kPiece) {
        Flush();
    }
}

void PipeWriter::Flush() {
    pipe_.Write(std::move(piece_));
    piece_ = {};
}

void HeldSink::Write(std::string_view bytes) {
    if (held_.empty() || held_.back().size() + bytes.size() > held_.back().capacity()) {
        held_.emplace_back().reserve(std::max(kPiece, bytes.size()));
    }
    held_.back() += bytes;
}

void HeldSink::Release() {
    while (!held_.empty()) {
        sink_.Write(held_.front());
        held_.pop_front();
    }
}

void MergedText::Header(std::string header) {
    if (headerWritten_) {
        return;
    }
    for (const std::string& other : otherHeaders_) {
        playlist::JoinEpgAddresses(header, other);
    }
    writer_.Write(header);
    writer_.Write("\n");
    headerWritten_ = true;
}

void MergedText::Channel(const playlist::M3uChannel& channel, bool first, bool kept) {
    // What the inputs before left after their last channel goes with this
    // input's first: kept with it, or dropped with it.
    if (first && !trailing_.empty()) {
        if (kept) {
            writer_.Write(trailing_);
            writer_.Write("\n");
        }
        trailing_.clear();
    }
    if (kept) {
        writer_.Write(channel.text);
        writer_.Write("\n");
    }
}

void MergedText::EndOfInput(std::string_view trailing) {
    trailing_ = playlist::JoinedLines(trailing_, trailing);
}

void MergedText::End() {
    if (!trailing_.empty()) {
        writer_.Write(trailing_);
        writer_.Write("\n");
    }
    writer_.Flush();
}

namespace {

// The pieces channels are read in: larger than a write of the reading
// before, small beside a list.
constexpr std::size_t kWindow = 1 << 20;

}  // namespace

SerialWorker::SerialWorker() : thread_([this] { Run(); }) {}

SerialWorker::~SerialWorker() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    thread_.join();
}

void SerialWorker::ThrowIfFailed() {
    if (error_) {
        std::rethrow_exception(error_);
    }
}

void SerialWorker::Post(std::function<void()> job) {
    // Room for the job being run and the next: the bytes of a window each.
    constexpr std::size_t kWaiting = 2;
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.size() < kWaiting || error_; });
    ThrowIfFailed();
    jobs_.push_back(std::move(job));
    changed_.notify_all();
}

void SerialWorker::Wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return (jobs_.empty() && !busy_) || error_; });
    ThrowIfFailed();
}

void SerialWorker::Drain() noexcept {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

void SerialWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
        if (jobs_.empty()) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        std::exception_ptr error;
        try {
            job();
        } catch (...) {
            error = std::current_exception();
        }
        job = nullptr;
        lock.lock();
        busy_ = false;
        if (error && !error_) {
            error_ = error;
        }
        if (error_) {
            jobs_.clear();
        }
        changed_.notify_all();
    }
}

ListSink::ListSink(SerialWorker& reading, SerialWorker& taking, Take take)
    : reading_(reading),
      taking_(taking),
      take_(std::move(take)),
      reader_([this](playlist::M3uChannel& channel) { batch_.push_back(std::move(channel)); }) {
    filling_.reserve(kWindow + kWindow / 2);
}

ListSink::~ListSink() {
    reading_.Drain();
    taking_.Drain();
}

void ListSink::Write(std::string_view bytes) {
    filling_.append(bytes);
    if (filling_.size() >= kWindow) {
        Post(false);
    }
}

void ListSink::Post(bool last) {
    reading_.Post(
        [this, piece = std::move(filling_), last]() mutable { Read(std::move(piece), last); });
    filling_ = {};
    if (!last) {
        filling_.reserve(kWindow + kWindow / 2);
    }
}

void ListSink::Finish() {
    Post(true);
    reading_.Wait();
    taking_.Wait();
}

// The reading's part: the piece joins what the reader still needs of the
// pieces before, and the channels its whole lines end go to the taking,
// with the text they point into; what the next lines need of it is copied.
void ListSink::Read(std::string piece, bool last) {
    // What the reader still needs of the pieces before goes in front of this
    // one, in the room the writing made for it and has in memory already,
    // not into new memory with the piece after it.
    if (window_) {
        piece.insert(0, *window_);
    }
    window_ = std::make_unique<std::string>(std::move(piece));
    const std::size_t cut = last ? window_->size() : window_->rfind('\n') + 1;
    if (cut == 0 && !last) {
        return;
    }
    // Room for a channel of every two short lines, in a batch the taking
    // is done with when there is one: its memory is written already.
    constexpr std::size_t kBytesPerChannel = 64;
    if (batch_.capacity() == 0) {
        const std::lock_guard lock(spareMutex_);
        if (!spare_.empty()) {
            batch_ = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    batch_.reserve(window_->size() / kBytesPerChannel);
    reader_.Read(std::string_view(*window_).substr(0, cut), windowAt_);
    if (last) {
        reader_.Finish();
    }
    auto batch = std::make_shared<ChannelBatch>();
    batch->channels = std::move(batch_);
    batch_ = {};
    batch->header = reader_.Header();
    if (last) {
        batch->last = true;
        batch->trailing = reader_.Trailing();
        batch->text = std::move(window_);
    } else {
        const std::size_t from = reader_.Needed();
        auto next =
            std::make_unique<std::string>(std::string_view(*window_).substr(from - windowAt_));
        windowAt_ = from;
        batch->text = std::move(window_);
        window_ = std::move(next);
    }
    taking_.Post([this, batch] {
        take_(*batch);
        batch->channels.clear();
        constexpr std::size_t kSpare = 4;
        const std::lock_guard lock(spareMutex_);
        if (spare_.size() < kSpare) {
            spare_.push_back(std::move(batch->channels));
        }
    });
}

void BodySink::Write(std::string_view bytes) {
    if (!inBody_) {
        const std::size_t end = bytes.find('\n');
        header_.append(bytes.substr(0, end));
        if (end == std::string_view::npos) {
            return;
        }
        inBody_ = true;
        bytes.remove_prefix(end + 1);
        if (text_ != nullptr) {
            text_->Header(std::move(header_));
        }
    }
    writer_.Write(bytes);
}

namespace {

struct FirstLineRead {};

class FirstLineSink : public ByteSink {
  public:
    void Write(std::string_view bytes) override {
        const std::size_t end = bytes.find('\n');
        line.append(bytes.substr(0, end));
        if (end != std::string_view::npos) {
            throw FirstLineRead();
        }
    }
    std::string line;
};

}  // namespace

std::string HeaderOf(const std::string& input, const Encodings& encodings,
                     playlist::TReading reading, const Checks& checks) {
    // A short read gives the line unless a GB18030 guess, made on as much as
    // a read holds, could read its bytes otherwise: a line of ASCII reads
    // the same either way.
    for (const std::size_t bufferSize : {std::size_t{4096}, std::size_t{1} << 20}) {
        FirstLineSink sink;
        try {
            FileSource source(PathOf(input), &Interruption());
            ConvertStream(source, sink, playlist::tfM3u, encodings, reading, checks, bufferSize);
        } catch (const FirstLineRead&) {
        } catch (const platform::CancelledError&) {
            throw;
        } catch (const std::exception&) {
            return {};
        }
        if (bufferSize > 4096 || std::all_of(sink.line.begin(), sink.line.end(), [](char c) {
                return static_cast<unsigned char>(c) < 0x80;
            })) {
            return sink.line;
        }
    }
    return {};
}

}  // namespace cli
