// playlist-convert: converts channel lists from scripts, by the window's rules.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "VersionNotice.h"
#include "cli/Console.h"
#include "cli/FileStreams.h"
#include "cli/Interruptions.h"
#include "cli/JsonReport.h"
#include "cli/StreamConvert.h"
#include "platform/Cancel.h"
#include "platform/Errors.h"
#include "platform/PaneText.h"
#include "platform/ReplaceFile.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertPlaylist.h"
#include "playlist/DroppedKinds.h"
#include "playlist/FormatExtensions.h"

namespace {

namespace fs = std::filesystem;
using playlist::TTargetFormat;

enum ExitStatus : int { kSuccess = 0, kFailed = 1, kUsage = 2, kNotice = 3 };

constexpr std::string_view kProgram = "playlist-convert";

constexpr std::string_view kHelp =
    R"(Usage: playlist-convert [--to txt|m3u|dpl] [--from FORMAT] [-o OUT] [IN]
       playlist-convert --to txt|m3u|dpl [--output-dir DIR] [--force] IN...

Converts TV channel lists between a TXT list (name,address lines), an
extended M3U playlist and a DPL playlist, by the same rules as the
Playlist-converter window. The source kind comes from the first line; an
input that holds no list fails, and nothing is written for it.

With one input (a file, or standard input when IN is missing or "-") the
result goes to standard output, or replaces OUT whole. An OUT that is "-",
standard output by any name, a pipe, a terminal or another device is written
to as a stream, never replaced. With several inputs, or with --output-dir,
each result goes beside its input (or into DIR, made when missing) under the
target's extension, and an existing file is kept unless --force is given; a
result never replaces another result or an input of the same run. An input
that cannot be opened fails the run before anything is written.

Interrupted by SIGINT, SIGTERM or SIGHUP, the program leaves its output file
as it was and ends by that signal.

With --extended, lists as they are found in the wild are read too: M3U
entries with attributes or any duration, lists without a header, TXT lists
(name,address lines) and DPL files without titles. What it leaves out, and
what the target cannot hold, is counted on standard error (and with --report
in a JSON file). A list read into its own form keeps every line that is not
blank as it stood; backup addresses become entries of their own in another.

Input without a byte-order mark is read in the locale's character set, and
bytes that do not decode are counted on standard error. With --extended in a
UTF-8 locale, such input that is not UTF-8 but is GB18030 (GBK) is read as
GB18030 unless --input-encoding is given; the choice is made on the first
mebibyte from the first byte that is not ASCII. Characters the output
encoding cannot hold are written as its substitute, and counted too.

Options:
  -t, --to FORMAT            target format: txt, m3u or dpl; with -o OUT it
                             may be left to OUT's extension (.txt or .tv,
                             .m3u or .m3u8, .dpl)
  -f, --from FORMAT          the source's kind: txt, m3u or dpl; an input whose
                             first line says otherwise fails, but with
                             --extended it is read as that kind
  -o, --output OUT           write the result to OUT instead of standard output
                             ("-": standard output)
  -d, --output-dir DIR       write each result into DIR, made when missing
      --force                replace existing files with --output-dir or
                             several inputs
  -x, --extended             read real-world M3U, TXT and DPL lists, not only
                             the exact forms
      --join-backups         with --extended into TXT: write entries of one
                             name and group that follow each other as one
                             "name,url1#url2" line
      --input-encoding NAME  encoding of input without a byte-order mark
                             (default: the locale's character set; with
                             --extended, GB18030 when the input is not UTF-8)
      --output-encoding NAME encoding of the result (default: the locale's
                             character set; UTF-8 and UTF-16 get a mark)
      --bom yes|no           whether a UTF-8 or UTF-16 result starts with its
                             byte-order mark (default: yes, as the window saves)
      --eol crlf|lf          line breaks of the result (default: crlf, as the
                             window saves)
  -q, --quiet                say nothing on standard error but errors: no
                             report, notice or warning
      --report FILE          write what each input gave as JSON to FILE:
                             channels in and out, what was left out and what
                             the target cannot hold, by kind with its first
                             line (FILE is replaced whole)
  -h, --help                 show this help and exit
  -V, --version              show the version and exit

Exit status:
  0  every input was converted
  1  an input failed: a conversion, decoding or file error, an input that
     holds no list (or not of the --from kind), or an output that exists, is
     the input itself, or another input or result of the run
  2  usage error: bad option or unknown encoding
  3  every input is already in the target format: nothing written (never
     with --extended)
)";

struct Options {
    std::optional<TTargetFormat> target;
    playlist::TSourceKind from = playlist::skNone;
    std::optional<std::string> output;
    std::optional<std::string> outputDir;
    bool force = false;
    playlist::TReading reading = playlist::rdExact;
    std::optional<std::string> inputEncoding;
    std::optional<std::string> outputEncoding;
    bool mark = true;
    bool crlf = true;
    // Reports and warnings on standard error; errors are said whatever this is.
    bool quiet = false;
    std::optional<std::string> report;
    bool joinBackups = false;
    std::vector<std::string> inputs;
};

// `text` is UTF-8.
void Say(std::string_view text) {
    cli::WriteStandardError(std::string(kProgram) + ": " + cli::ForStandardError(text) + '\n');
}

// `name` is a file's name as the user gave it.
void Say(std::string_view name, std::string_view text) {
    cli::WriteStandardError(std::string(kProgram) + ": " + cli::NameForStandardError(name) + ": " +
                            cli::ForStandardError(text) + '\n');
}

// The system's reason, and where the old content is when the file could not
// be put back.
std::string ReasonOf(const platform::FileError& error) {
    std::string reason =
        error.Errnum() != 0 ? platform::SystemErrorText(error.Errnum()) : std::string(error.what());
    if (!error.Backup().empty()) {
        reason += "; " + platform::BackupNote(error.Backup());
    }
    return reason;
}

// The formats as options name them, as targets and as kinds of source.
constexpr struct Format {
    std::string_view name;
    TTargetFormat target;
    playlist::TSourceKind kind;
} kFormats[] = {
    {"txt", playlist::tfTxt, playlist::skTxt},
    {"m3u", playlist::tfM3u, playlist::skM3u},
    {"dpl", playlist::tfDpl, playlist::skDpl},
};

const Format* FormatNamed(std::string_view name) {
    for (const Format& format : kFormats) {
        if (format.name == name) {
            return &format;
        }
    }
    return nullptr;
}

std::string_view NameOf(playlist::TSourceKind kind) {
    for (const Format& format : kFormats) {
        if (format.kind == kind) {
            return format.name;
        }
    }
    return "";
}

// The target an output's name asks for by its extension.
std::optional<TTargetFormat> TargetOfName(const std::string& name) {
    const std::string extension = cli::NameOf(cli::PathOf(name).extension());
    if (extension.empty()) {
        return std::nullopt;
    }
    return playlist::FormatOfExtension(std::string_view(extension).substr(1));
}

std::string Upper(std::string_view name) {
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// An option that takes one of two words: `value` is whether it is `yes`.
// False, after saying what the option takes, for any other word.
bool ChooseWord(std::string_view option, std::string_view word, std::string_view yes,
                std::string_view no, bool& value) {
    if (word != yes && word != no) {
        Say(std::string(option) + " takes " + std::string(yes) + " or " + std::string(no) +
            ", not \"" + std::string(word) + "\"");
        return false;
    }
    value = word == yes;
    return true;
}

// Returns the exit status to stop with, or nothing to go on.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
    enum { kInputEncoding = 256, kOutputEncoding, kEol, kBom, kForce, kReport, kJoinBackups };
    const option longOptions[] = {
        {"to", required_argument, nullptr, 't'},
        {"from", required_argument, nullptr, 'f'},
        {"output", required_argument, nullptr, 'o'},
        {"output-dir", required_argument, nullptr, 'd'},
        // No short name: -f once was it, and "-f m3u" would make m3u an input.
        {"force", no_argument, nullptr, kForce},
        {"extended", no_argument, nullptr, 'x'},
        {"join-backups", no_argument, nullptr, kJoinBackups},
        {"input-encoding", required_argument, nullptr, kInputEncoding},
        {"output-encoding", required_argument, nullptr, kOutputEncoding},
        {"eol", required_argument, nullptr, kEol},
        {"bom", required_argument, nullptr, kBom},
        {"quiet", no_argument, nullptr, 'q'},
        {"report", required_argument, nullptr, kReport},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    const std::string usageHint = "Try 'playlist-convert --help' for more information.";
    for (;;) {
        const int option = getopt_long(argc, argv, "t:f:o:d:xqhV", longOptions, nullptr);
        if (option == -1) {
            break;
        }
        switch (option) {
            case 't':
            case 'f': {
                const Format* format = FormatNamed(optarg);
                if (format == nullptr) {
                    Say(std::string(option == 't' ? "unknown target" : "unknown source") +
                        " format \"" + optarg + "\" (txt, m3u or dpl)");
                    return kUsage;
                }
                if (option == 't') {
                    options.target = format->target;
                } else {
                    options.from = format->kind;
                }
                break;
            }
            case 'o':
                options.output = optarg;
                break;
            case 'd':
                options.outputDir = optarg;
                break;
            case kForce:
                options.force = true;
                break;
            case 'x':
                options.reading = playlist::rdExtended;
                break;
            case kJoinBackups:
                options.joinBackups = true;
                break;
            case kInputEncoding:
                options.inputEncoding = optarg;
                break;
            case kOutputEncoding:
                options.outputEncoding = optarg;
                break;
            case kEol:
                if (!ChooseWord("--eol", optarg, "crlf", "lf", options.crlf)) {
                    return kUsage;
                }
                break;
            case kBom:
                if (!ChooseWord("--bom", optarg, "yes", "no", options.mark)) {
                    return kUsage;
                }
                break;
            case 'q':
                options.quiet = true;
                break;
            case kReport:
                options.report = optarg;
                break;
            case 'h':
                std::cout << kHelp;
                return kSuccess;
            case 'V':
                std::cout << kProgram << ' ' << PLC_VERSION << '\n' << kVersionNotice;
                return kSuccess;
            default:
                std::cerr << usageHint << '\n';
                return kUsage;
        }
    }
    options.inputs.assign(argv + optind, argv + argc);

    std::string problem;
    const bool several = options.inputs.size() > 1 || options.outputDir;
    if (!options.target && options.output) {
        options.target = TargetOfName(*options.output);
    }
    if (!options.target) {
        problem = options.output && *options.output != "-"
                      ? "--to is required: \"" + *options.output +
                            "\" names no target format (.txt, .tv, .m3u, .m3u8 or .dpl)"
                      : "--to is required";
    } else if (options.output && options.outputDir) {
        problem = "--output and --output-dir exclude each other";
    } else if (options.output && options.inputs.size() > 1) {
        problem = "--output takes one input; use --output-dir for several";
    } else if (several && options.inputs.empty()) {
        problem = "--output-dir needs input files";
    } else if (options.joinBackups && options.reading != playlist::rdExtended) {
        problem = "--join-backups needs --extended";
    } else if (several) {
        for (const std::string& input : options.inputs) {
            if (input == "-") {
                problem = "standard input (-) can only be the one input";
            }
        }
    }
    if (!problem.empty()) {
        Say(problem);
        std::cerr << usageHint << '\n';
        return kUsage;
    }
    return std::nullopt;
}

enum class Result { kConverted, kNotice, kFailed };

std::string Counted(std::uint64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + ' ' + std::string(n == 1 ? one : many);
}

// "lines 4, 9" for the first channels left out, "..." when there were more.
std::string LinesOf(const playlist::ReadReport& report) {
    std::string text = report.leftOutLines.size() == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < report.leftOutLines.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(report.leftOutLines[i]);
    }
    if (report.ChannelsLeftOut() > report.leftOutLines.size()) {
        text += ", ...";
    }
    return text;
}

// What the extended reading did not carry into the result, a line for each
// kind for scripts to find: channels left out, lines that lost nothing, and
// what the target cannot hold.
void ReportLeftOut(std::string_view shown, const playlist::ReadReport& report,
                   TTargetFormat target) {
    if (report.entries == 0) {
        Say(shown, "no channels read");
    }
    if (report.ChannelsLeftOut() != 0) {
        std::string parts;
        const auto add = [&parts](std::size_t n, std::string_view one, std::string_view many) {
            if (n != 0) {
                parts += (parts.empty() ? "" : ", ") + Counted(n, one, many);
            }
        };
        add(report.entriesWithoutAddress, "entry without an address", "entries without an address");
        add(report.unreadableLines, "line not readable", "lines not readable");
        if (!report.leftOutLines.empty()) {
            parts += " (" + LinesOf(report) + ")";
        }
        Say(shown,
            "left out " + Counted(report.ChannelsLeftOut(), "channel", "channels") + ": " + parts);
    }
    if (report.backupAddresses != 0) {
        Say(shown, Counted(report.backupAddresses, "backup address", "backup addresses") +
                       (report.backupAddresses == 1 ? " written as an entry of its own"
                                                    : " written as entries of their own") +
                       ", with its channel's name and group");
    }
    const std::string format = Upper(playlist::ExtensionOf(target));
    // The M3U writer carries groups only, though the format could hold more.
    const std::string why =
        target == playlist::tfM3u ? "not written to M3U" : format + " holds none";
    for (const playlist::DroppedKind& kind : playlist::kDroppedKinds) {
        const playlist::KindCount& count = report[kind.kind];
        if (count.count == 0) {
            continue;
        }
        const std::string first = "; first on line " + std::to_string(count.firstLine);
        if (kind.kind == playlist::Dropped::kAddressLabel) {
            Say(shown, Counted(count.count, kind.one, kind.many) + " (players may not open it" +
                           std::string(count.count == 1 ? "" : "s") + first + ")");
        } else {
            Say(shown,
                Counted(count.count, kind.one, kind.many) + " not carried (" + why + first + ")");
        }
    }
}

// What decoding made of the bytes of a result, and what its encoding could
// not hold, when the user may have to name an encoding.
void ReportEncodings(std::string_view shown, const cli::StreamOutcome& outcome,
                     const cli::Encodings& encodings) {
    if (outcome.guessedGb18030) {
        Say(shown, "not UTF-8, read as " + outcome.inputEncoding +
                       " (--input-encoding names another encoding)");
    }
    if (outcome.replacedBytes != 0) {
        Say(shown, Counted(outcome.replacedBytes, "byte", "bytes") + " not valid in " +
                       outcome.inputEncoding +
                       " replaced by U+FFFD; name the list's encoding with --input-encoding");
    }
    if (const platform::Substitutes& lost = outcome.substituted; lost.characters != 0) {
        Say(shown, Counted(lost.characters, "character", "characters") + " on " +
                       Counted(lost.lines, "line", "lines") + " not held by " + encodings.output +
                       " written as its substitute; --output-encoding UTF-8 keeps them");
    }
}

struct Job {
    TTargetFormat target;
    playlist::TSourceKind from;
    cli::Encodings encodings;
    playlist::TReading reading;
    bool quiet;
    bool joinBackups;
};

void Report(std::string_view shown, const cli::StreamOutcome& outcome, const Job& job) {
    if (outcome.notice) {
        std::string notice;
        platform::TextEncoder("UTF-8").Encode(playlist::kNoConversionNotice, true, notice);
        Say(shown, notice + " (already " + std::string(playlist::ExtensionOf(job.target)) +
                       "; nothing written)");
        return;
    }
    ReportEncodings(shown, outcome, job.encodings);
    if (outcome.nulLine != 0) {
        Say(shown, cli::NulByteText(outcome.nulLine) + "; what follows is not read");
    }
    if (job.reading == playlist::rdExtended) {
        ReportLeftOut(shown, outcome.report, job.target);
        return;
    }
    if (outcome.skippedEntryLines != 0) {
        Say(shown, std::to_string(outcome.skippedEntryLines) +
                       " #EXTINF line(s) not of the form \"#EXTINF:-1,name\" skipped");
    }
}

std::string HeaderName(playlist::TSourceKind kind) {
    return kind == playlist::skM3u ? "an M3U header" : "a DPL header";
}

// Why an input that converted gets no result: it holds no list, or not of
// the kind --from names. Empty when it gets one.
std::string Refusal(const cli::StreamOutcome& outcome, const Job& job) {
    if (outcome.otherKind) {
        const std::string from = "--from " + std::string(NameOf(job.from));
        return job.from == playlist::skTxt
                   ? from + ", but the first line is " + HeaderName(outcome.kind)
                   : from + ", but the first line is not " + HeaderName(job.from);
    }
    if (outcome.list) {
        return {};
    }
    if (outcome.unmarkedUtf16 == platform::ByteOrderMark::kUtf16Le) {
        return "looks like UTF-16 LE without a byte-order mark; use --input-encoding UTF-16LE";
    }
    if (outcome.unmarkedUtf16 == platform::ByteOrderMark::kUtf16Be) {
        return "looks like UTF-16 BE without a byte-order mark; use --input-encoding UTF-16BE";
    }
    if (outcome.nulLine != 0) {
        return cli::NulByteText(outcome.nulLine) + "; no list before it";
    }
    if (outcome.lines == 0) {
        return "the input is empty";
    }
    if (job.reading == playlist::rdExact) {
        return "the first line is neither an M3U nor a DPL header; a TXT list needs --extended";
    }
    if (outcome.kind == playlist::skNone) {
        return "the input holds only blank lines";
    }
    if (job.from != playlist::skNone) {
        return "holds no channel read as " + Upper(NameOf(job.from));
    }
    const std::vector<std::size_t>& lines = outcome.report.leftOutLines;
    const std::string first = lines.empty() ? ""
                                            : " (line " + std::to_string(lines.front()) +
                                                  " is the first not read as one)";
    return "holds no channel" + first + ", and its first line is no M3U or DPL header";
}

struct Output {
    cli::OutputKind kind;
    fs::path path;
    std::string name;  // as the user gave it, for messages
};

Output OutputNamed(const std::string& name) {
    const cli::OutputKind kind = cli::KindOfOutput(name);
    switch (kind) {
        case cli::OutputKind::kStandardOutput:
            return {kind, name, "standard output"};
        case cli::OutputKind::kStandardError:
            return {kind, name, "standard error"};
        default:
            return {kind, cli::PathOf(name), name};
    }
}

// A save of the file that was killed, or could not put it back, left its old
// content in a backup: said each time the file is read or written, never
// touched.
void ReportLeftBackups(std::string_view name, const fs::path& path) {
    for (const fs::path& backup : platform::LeftBackups(path)) {
        std::string text(1, '"');
        text += platform::DisplayPath(backup);
        text += "\" holds its content from before a save that did not finish; kept as it is";
        Say(name, text);
    }
}

// Converts one input into `output` and tells on standard error what the user
// must know. `guard` says what a file output may not replace; a result made
// is added to it. Throws platform::CancelledError when interrupted, once what
// was made is removed or put back.
Result ConvertOne(const std::string& input, const Output& output, cli::OutputGuard& guard,
                  const Job& job, cli::InputReport& told) {
    const platform::CancelToken* cancel = &cli::Interruption();
    const std::string inputName = input == "-" ? "standard input" : input;
    told.input = inputName;
    told.target = job.target;
    const auto failed = [&](std::string_view name, std::string reason) {
        Say(name, reason);
        told.reason = std::move(reason);
        return Result::kFailed;
    };
    if (!job.quiet) {
        if (input != "-") {
            ReportLeftBackups(input, cli::PathOf(input));
        }
        if (output.kind == cli::OutputKind::kFile) {
            ReportLeftBackups(output.name, output.path);
        }
    }
    try {
        std::optional<cli::FileSource> source;
        if (input == "-") {
            source.emplace(cancel);
        } else {
            source.emplace(cli::PathOf(input), cancel);
        }
        const cli::Checks checks{job.from, true, job.joinBackups};
        cli::StreamOutcome outcome;
        std::string refusal;
        if (output.kind == cli::OutputKind::kFile) {
            guard.input = source->Id();
            guard.inputName = input;
            cli::FileSink sink(output.path, output.name, guard, cancel);
            outcome =
                cli::ConvertStream(*source, sink, job.target, job.encodings, job.reading, checks);
            refusal = Refusal(outcome, job);
            // Left uncommitted, the output stays as it was.
            if (!outcome.notice && refusal.empty()) {
                sink.Commit();
                if (const std::optional<cli::FileId> made = cli::RegularFileId(output.path)) {
                    guard.justCreated.push_back(*made);
                }
            }
        } else {
            std::optional<cli::StreamSink> sink;
            if (output.kind == cli::OutputKind::kStandardOutput) {
                sink.emplace(cancel);
            } else if (output.kind == cli::OutputKind::kStandardError) {
                sink.emplace(cancel, STDERR_FILENO);
            } else {
                sink.emplace(output.path, cancel);
            }
            if (source->Id() && source->Id() == sink->Id()) {
                throw cli::OutputRefused(output.name + ": is the input itself; not written");
            }
            outcome =
                cli::ConvertStream(*source, *sink, job.target, job.encodings, job.reading, checks);
            refusal = Refusal(outcome, job);
        }
        told.outcome = outcome;
        if (!refusal.empty()) {
            return failed(inputName, refusal);
        }
        if (!job.quiet) {
            Report(inputName, outcome, job);
        }
        if (outcome.notice) {
            told.status = cli::InputReport::Status::kNotice;
            return Result::kNotice;
        }
        told.status = cli::InputReport::Status::kConverted;
        told.output = output.name;
        return Result::kConverted;
    } catch (const platform::CancelledError&) {
        throw;
    } catch (const cli::OutputRefused& e) {
        cli::WriteStandardError(std::string(kProgram) + ": " + cli::NameForStandardError(e.what()) +
                                '\n');
        told.reason = e.what();
    } catch (const platform::FileError& e) {
        const bool reading = e.Op() == platform::FileOp::kOpen || e.Op() == platform::FileOp::kRead;
        return failed(reading ? inputName : output.name, ReasonOf(e));
    } catch (const cli::NotEnoughMemory& e) {
        return failed(inputName, e.what());
    } catch (const std::bad_alloc&) {
        return failed(inputName, "not enough memory");
    } catch (const std::exception& e) {
        return failed(inputName, e.what());
    }
    return Result::kFailed;
}

// The report --report asks for, replacing FILE whole; false when it could
// not be written, which fails the run.
bool WriteJsonReport(const std::optional<std::string>& file,
                     const std::vector<cli::InputReport>& told) {
    if (!file) {
        return true;
    }
    try {
        platform::SaveFileBytes(cli::PathOf(*file), cli::JsonReport(told));
        return true;
    } catch (const platform::FileError& e) {
        Say(*file, ReasonOf(e));
    } catch (const std::exception& e) {
        Say(*file, e.what());
    }
    return false;
}

// Whether every input of a batch can be read, said for each that cannot:
// looked at before the first result is written. A pipe or device is only
// looked up, as opening it could wait for a writer or take its data.
bool InputsOpen(const std::vector<std::string>& inputs) {
    bool open = true;
    for (const std::string& input : inputs) {
        std::error_code error;
        const fs::file_status status = fs::status(cli::PathOf(input), error);
        if (error) {
            Say(input, cli::ErrorText(error));
            open = false;
        } else if (fs::is_regular_file(status) || fs::is_directory(status)) {
            try {
                cli::FileSource source(cli::PathOf(input));
            } catch (const platform::FileError& e) {
                Say(input, ReasonOf(e));
                open = false;
            }
        }
    }
    return open;
}

int Run(int argc, char** argv) {
    Options options;
    if (const std::optional<int> status = ParseOptions(argc, argv, options)) {
        return *status;
    }
    // The extended reading takes lists as they are found, GB18030 ones among
    // them, unless the user named the encoding.
    const cli::Encodings encodings{
        options.inputEncoding.value_or(platform::SystemCodePage()),
        options.outputEncoding.value_or(platform::SystemCodePage()),
        options.reading == playlist::rdExtended && !options.inputEncoding, options.mark,
        options.crlf};
    try {
        platform::TextDecoder checkInput(encodings.input);
    } catch (const std::invalid_argument& e) {
        Say(std::string("input encoding: ") + e.what());
        return kUsage;
    }
    try {
        platform::TextEncoder checkOutput(encodings.output);
    } catch (const std::invalid_argument& e) {
        Say(std::string("output encoding: ") + e.what());
        return kUsage;
    }

    const Job job{*options.target, options.from,  encodings,
                  options.reading, options.quiet, options.joinBackups};
    const bool several = options.inputs.size() > 1 || options.outputDir;
    std::vector<cli::InputReport> told;
    if (!several) {
        const std::string input = options.inputs.empty() ? "-" : options.inputs.front();
        const Output output = OutputNamed(options.output.value_or("-"));
        cli::OutputGuard guard;
        const Result result = ConvertOne(input, output, guard, job, told.emplace_back());
        if (!WriteJsonReport(options.report, told)) {
            return kFailed;
        }
        switch (result) {
            case Result::kConverted:
                return kSuccess;
            case Result::kNotice:
                return kNotice;
            case Result::kFailed:
                return kFailed;
        }
    }

    if (!InputsOpen(options.inputs)) {
        return kFailed;
    }
    if (options.outputDir) {
        std::error_code error;
        fs::create_directories(cli::PathOf(*options.outputDir), error);
        if (error) {
            Say(*options.outputDir, cli::ErrorText(error));
            return kFailed;
        }
    }
    cli::OutputGuard guard;
    guard.keepExisting = !options.force;
    for (const std::string& input : options.inputs) {
        if (const std::optional<cli::FileId> id = cli::RegularFileId(cli::PathOf(input))) {
            guard.otherInputs.push_back(*id);
        }
    }
    bool failed = false;
    bool converted = false;
    for (const std::string& input : options.inputs) {
        fs::path output = cli::PathOf(input).replace_extension(
            "." + std::string(playlist::ExtensionOf(job.target)));
        if (options.outputDir) {
            output = cli::PathOf(*options.outputDir) / output.filename();
        }
        switch (
            ConvertOne(input, OutputNamed(cli::NameOf(output)), guard, job, told.emplace_back())) {
            case Result::kConverted:
                converted = true;
                break;
            case Result::kNotice:
                break;
            case Result::kFailed:
                failed = true;
                break;
        }
    }
    if (!WriteJsonReport(options.report, told)) {
        return kFailed;
    }
    return failed ? kFailed : converted ? kSuccess : kNotice;
}

}  // namespace

int main(int argc, char** argv) {
    cli::PrepareStandardStreams();
    std::setlocale(LC_ALL, "");
    cli::CatchInterruptions();
    // getopt permutes its array, so it gets one of its own.
    std::vector<std::string> arguments = cli::Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    int status = kFailed;
    try {
        status = Run(static_cast<int>(arguments.size()), pointers.data());
    } catch (const platform::CancelledError&) {
        // Reported by the signal the process ends with.
    } catch (const std::exception& e) {
        Say(e.what());
    }
    if (cli::CaughtSignal() != 0) {
        std::cout.flush();
        cli::DieOfCaughtSignal();
    }
    return status;
}
