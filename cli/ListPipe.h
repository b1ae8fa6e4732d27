#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/StreamConvert.h"
#include "playlist/M3uList.h"
#include "playlist/Workbench.h"

// The list operations as a pipeline: the inputs are read into M3U on one
// thread while the result is written from it on another, so a list passes
// through both conversions at the pace of the slower one, and a list the
// operations need not hold whole is never held.

namespace cli {

// Bytes from one thread to another, at most `capacity` of them on the way.
class BytePipe {
  public:
    // Thrown on one side once the other has given up; not an error of its
    // own: the side that gave up tells why.
    struct Broken {};

    explicit BytePipe(std::size_t capacity = 4 << 20) : capacity_(capacity) {}

    // The writer's side: waits while the pipe is full.
    void Write(std::string bytes);
    void Close();
    // The reader's next Read throws `error`, or Broken without one.
    void Fail(std::exception_ptr error);

    // The reader's side: waits while the pipe is empty; 0 at its end.
    std::size_t Read(char* buffer, std::size_t size);
    void Abandon();

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> pieces_;
    std::size_t front_ = 0;  // bytes of the first piece read already
    std::size_t held_ = 0;
    std::size_t capacity_;
    bool closed_ = false;
    bool failed_ = false;
    bool abandoned_ = false;
    std::exception_ptr error_;
};

class PipeSource : public ByteSource {
  public:
    explicit PipeSource(BytePipe& pipe) : pipe_(pipe) {}
    std::size_t Read(char* buffer, std::size_t size) override { return pipe_.Read(buffer, size); }

  private:
    BytePipe& pipe_;
};

// Small writes gathered into large pieces for the pipe.
class PipeWriter {
  public:
    explicit PipeWriter(BytePipe& pipe) : pipe_(pipe) {}
    void Write(std::string_view bytes);
    void Flush();

  private:
    BytePipe& pipe_;
    std::string piece_;
};

// What is written, held until Release() passes it on, for a stream that must
// get nothing when the run fails.
class HeldSink : public ByteSink {
  public:
    explicit HeldSink(ByteSink& sink) : sink_(sink) {}
    void Write(std::string_view bytes) override;
    void Release();

  private:
    ByteSink& sink_;
    // In pieces, so that holding more never copies what is held.
    std::deque<std::string> held_;
};

// The merged list's text as the channels pass: the header once, every
// input's channels in order, the lines after each input's last channel
// before the next input's first (or at the end).
class MergedText {
  public:
    // `otherHeaders`: the headers of the inputs after the first, whose EPG
    // addresses join the first one's.
    MergedText(PipeWriter& writer, std::vector<std::string> otherHeaders)
        : writer_(writer), otherHeaders_(std::move(otherHeaders)) {}

    // The first input's header, written once.
    void Header(std::string header);
    // The next channel of an input; `first` of that input.
    void Channel(const playlist::M3uChannel& channel, bool first, bool kept);
    // The lines after an input's last channel.
    void EndOfInput(std::string_view trailing);
    void End();

  private:
    PipeWriter& writer_;
    std::vector<std::string> otherHeaders_;
    bool headerWritten_ = false;
    std::string trailing_;
};

// Runs jobs in order on a thread of its own, a few at most waiting. The
// first job that throws ends the rest, and its exception comes out of the
// next Post() or Wait().
class SerialWorker {
  public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void Post(std::function<void()> job);
    // Until every job posted has run.
    void Wait();
    // The same, for a caller that is leaving anyway: the failure stays.
    void Drain() noexcept;

  private:
    void Run();
    void ThrowIfFailed();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false;
    bool stopping_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

// Channels of an input read together, with the text they point into.
struct ChannelBatch {
    std::unique_ptr<std::string> text;
    std::vector<playlist::M3uChannel> channels;
    std::string header;  // the input's, as far as it is read
    bool last = false;   // the input's last, with the lines after its last channel
    std::string_view trailing;
};

// One input's M3U, as the extended reading writes it: read into channels on
// the worker `reading` while more comes, and handed in batches, in order, to
// `take` on the worker `taking`.
class ListSink : public ByteSink {
  public:
    using Take = std::function<void(ChannelBatch&)>;
    ListSink(SerialWorker& reading, SerialWorker& taking, Take take);
    // The workers are done with it first.
    ~ListSink() override;
    ListSink(const ListSink&) = delete;
    ListSink& operator=(const ListSink&) = delete;

    void Write(std::string_view bytes) override;
    // After the input's last bytes: returns once `take` has had them all.
    void Finish();

  private:
    void Post(bool last);
    void Read(std::string piece, bool last);

    SerialWorker& reading_;
    SerialWorker& taking_;
    Take take_;
    std::string filling_;  // bytes not yet handed to the reading
    // The reading's.
    playlist::M3uReader reader_;
    std::unique_ptr<std::string> window_;
    std::size_t windowAt_ = 0;
    std::vector<playlist::M3uChannel> batch_;
    // Batches the taking is done with, for the reading to fill again.
    std::mutex spareMutex_;
    std::vector<std::vector<playlist::M3uChannel>> spare_;
};

// One input's M3U after its first line, which the merged header replaces,
// straight into the merged text.
class BodySink : public ByteSink {
  public:
    BodySink(PipeWriter& writer, MergedText* text) : writer_(writer), text_(text) {}
    void Write(std::string_view bytes) override;

  private:
    PipeWriter& writer_;
    MergedText* text_;  // for the first input: takes its header
    std::string header_;
    bool inBody_ = false;
};

// The first line an input's M3U would start with, read with the checks and
// encodings of its real reading; empty when it cannot be read, which its
// real reading then says.
std::string HeaderOf(const std::string& input, const Encodings& encodings,
                     playlist::TReading reading, const Checks& checks);

}  // namespace cli
