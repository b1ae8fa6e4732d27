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

void HeldSink::Release() {
    if (!held_.empty()) {
        sink_.Write(held_);
    }
    held_ = {};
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
constexpr std::size_t kWindow = 4 << 20;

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

ListSink::ListSink(SerialWorker& worker, playlist::M3uList& list)
    : worker_(worker), list_(&list), reader_([this](playlist::M3uChannel& channel) {
          list_->channels.push_back(std::move(channel));
      }) {
    filling_.reserve(kWindow + kWindow / 2);
}

ListSink::ListSink(SerialWorker& worker, playlist::ChannelStream& stream, MergedText& text,
                   bool firstInput)
    : worker_(worker),
      stream_(&stream),
      text_(&text),
      firstInput_(firstInput),
      reader_([this](playlist::M3uChannel& channel) {
          if (firstInput_) {
              text_->Header(reader_.Header());
          }
          const std::size_t renamed = stream_->Counts().renamed;
          const bool kept = stream_->Take(channel, renamed_);
          text_->Channel(channel, firstChannel_, kept);
          firstChannel_ = false;
          if (stream_->Counts().renamed != renamed) {
              renamed_ = {};
          }
      }) {
    filling_.reserve(kWindow + kWindow / 2);
}

void ListSink::Write(std::string_view bytes) {
    filling_.append(bytes);
    if (filling_.size() >= kWindow) {
        Post(false);
    }
}

void ListSink::Post(bool last) {
    worker_.Post(
        [this, piece = std::move(filling_), last]() mutable { Read(std::move(piece), last); });
    filling_ = {};
    if (!last) {
        filling_.reserve(kWindow + kWindow / 2);
    }
}

void ListSink::Finish() {
    Post(true);
    if (list_ != nullptr) {
        worker_.Wait();
    }
}

// The worker's part: the piece joins what the reader still needs of the
// pieces before, and its whole lines are read.
void ListSink::Read(std::string piece, bool last) {
    if (window_.empty()) {
        window_ = std::move(piece);
    } else {
        window_ += piece;
    }
    const std::size_t cut = last ? window_.size() : window_.rfind('\n') + 1;
    if (cut != 0 || last) {
        if (list_ != nullptr) {
            // Channels point into the window, which the list keeps; what the
            // next window needs of it is copied there.
            const std::string_view kept = list_->Keep(std::move(window_));
            reader_.Read(kept.substr(0, cut), windowAt_);
            window_ = {};
            if (!last) {
                const std::size_t from = reader_.Needed();
                window_.assign(kept.substr(from - windowAt_));
                windowAt_ = from;
            }
        } else {
            reader_.Read(std::string_view(window_).substr(0, cut), windowAt_);
            if (!last) {
                const std::size_t from = reader_.Needed();
                window_.erase(0, from - windowAt_);
                windowAt_ = from;
            }
        }
    }
    if (!last) {
        return;
    }
    reader_.Finish();
    if (list_ != nullptr) {
        list_->header = reader_.Header();
        list_->trailing = reader_.Trailing();
        return;
    }
    if (firstInput_) {
        text_->Header(reader_.Header());
    }
    text_->EndOfInput(reader_.Trailing());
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
