// playlist-convert: converts channel lists from scripts, by the window's rules.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <memory>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "VersionNotice.h"
#include "cli/Console.h"
#include "cli/FileStreams.h"
#include "cli/Interruptions.h"
#include "cli/JsonReport.h"
#include "cli/ListPipe.h"
#include "cli/Messages.h"
#include "cli/StreamConvert.h"
#include "platform/Cancel.h"
#include "platform/Errors.h"
#include "platform/LinkCheck.h"
#include "platform/PaneText.h"
#include "platform/ReplaceFile.h"
#include "platform/TextEncoding.h"
#include "playlist/ConvertPlaylist.h"
#include "playlist/DroppedKinds.h"
#include "playlist/FormatExtensions.h"
#include "playlist/LinkMarks.h"
#include "playlist/Workbench.h"

namespace {

namespace fs = std::filesystem;
using cli::Fill;
using cli::Tr;
using cli::TrLater;
using cli::TrN;
using playlist::TTargetFormat;

// In a batch a failure outranks everything and a conversion outranks a notice: one input converted
// and one already in the target format end with 0, a failed one among them with 1, and 3 is left
// for a run in which each input was already in the format.
enum ExitStatus : int { kSuccess = 0, kFailed = 1, kUsage = 2, kNotice = 3 };

constexpr std::string_view kProgram = "playlist-convert";
// What messages name in place of a file.
constexpr const char* kListOperations = TrLater("list operations");
// Both names stay English here and go through Tr() in OwnName() when they are shown, once main()
// has set up the locale and the catalogs. The name for the list operations also serves
// ConvertOne() as the input's name when its bytes come from the pipe.
constexpr const char* kLinkCheck = TrLater("link check");

// The help, a paragraph to a message, each translated whole; a blank line
// between them.
constexpr const char* kHelp[] = {
    TrLater(R"(Usage: playlist-convert [--to txt|m3u|dpl] [--from FORMAT] [-o OUT] [IN]
       playlist-convert --to txt|m3u|dpl [--output-dir DIR] [--force] IN...
       playlist-convert -x --to FORMAT [OPERATION...] -o OUT IN...
       playlist-convert -x --check-links [CHECK OPTION...] -o OUT IN...
)"),
    TrLater(R"(Converts TV channel lists between a TXT list (name,address lines), an
extended M3U playlist and a DPL playlist, by the same rules as the
Playlist-converter window. The source kind comes from the first line; an
input that holds no list fails, and nothing is written for it.
)"),
    TrLater(R"(With one input (a file, or standard input when IN is missing or "-") the
result goes to standard output, or replaces OUT whole. An OUT that is "-",
standard output by any name, a pipe, a terminal or another device is written
to as a stream, never replaced. With several inputs, or with --output-dir,
each result goes beside its input (or into DIR, made when missing) under the
target's extension, and an existing file is kept unless --force is given; a
result never replaces another result or an input of the same run. An input
that cannot be opened fails the run before anything is written.
)"),
    TrLater(R"(Interrupted by SIGINT, SIGTERM or SIGHUP, the program leaves its output file
as it was and ends by that signal.
)"),
    TrLater(R"(With --extended, lists as they are found in the wild are read too: M3U
entries with attributes or any duration, lists without a header, TXT lists
(name,address lines) and DPL files without titles. What it leaves out, and
what the target cannot hold, is counted on standard error (and with --report
in a JSON file). A list read into its own form keeps every line that is not
blank as it stood; backup addresses become entries of their own in another.
)"),
    TrLater(R"(Input without a byte-order mark is read in the locale's character set, and
bytes that do not decode are counted on standard error. With --extended in a
UTF-8 locale, such input that is not UTF-8 but is GB18030 (GBK) is read as
GB18030 unless --input-encoding is given; the choice is made on the first
mebibyte from the first byte that is not ASCII. Characters the output
encoding cannot hold are written as its substitute, and counted too.
)"),
    TrLater(R"(Options:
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
)"),
    TrLater(R"(List operations (with --extended; they make one list of every input, in the
order merge, rename, filter, deduplicate, sort, and write it to -o OUT or
standard output; several inputs with -o OUT merge without any):
      --rename REGEX=REPL    rename channels: each match of the ICU regular
                             expression becomes REPL ($1 for a group; \= for
                             a literal = in REGEX); repeatable, in order
      --name-from tvg-name   take the name from tvg-name where it has one
      --include-group REGEX  keep only channels of a matching group; also
      --exclude-group REGEX  --include-name, --exclude-name; repeatable
      --ignore-case          letters of any case match in the expressions
      --dedupe exact|address|name
                             drop channels of the same name and address, of
                             the same address (the first kept), or of the
                             same name and group (their addresses become the
                             first one's backups); names compare in NFC,
                             case folded, without surrounding blanks
      --sort group|name|group,name
                             stable sort: groups as first seen (or by name
                             with --group-order name), names in the locale's
                             order with numbers as numbers
      --list-groups          print each group with its channel count instead
                             of writing the list
)"),
    TrLater(R"(Link check (with --extended, after the operations; nothing is removed
unless --drop asks):
      --check-links          fetch every address as a player would (a GET
                             whose first bytes must come; for HLS the master
                             playlist, one variant and one segment) and mark
                             each channel: in M3U check-status="ok", "slow",
                             "geo" (403 or 451), "dead", "timeout" or
                             "not-checked" (schemes other than http and
                             https) and check-ms; in TXT a group for each
                             status that is not ok, after the rest
      --timeout S            seconds each request may take (default 10)
      --slow S               seconds after which a channel that plays is slow
                             (default 3)
      --per-host N           connections to one host at once (default 2)
      --jobs N               connections at once (default 32)
      --retries N            tries again after a timeout, a failed connection
                             or a 429 or 5xx status, waiting longer each time
                             (default 2)
      --budget S             seconds for the whole check; what it did not
                             reach stays unmarked (default: no limit)
      --drop STATUS[,STATUS...]
                             remove channels of these statuses: dead, geo,
                             timeout, slow, not-checked
      --prefer-working       check the backup addresses too, and put the first
                             that plays before a first address that does not
                             Ctrl-C ends the check: what was checked is
                             written, and the program then ends by the signal
)"),
    TrLater(R"(Exit status:
  0  every input was converted
  1  an input failed: a conversion, decoding or file error, an input that
     holds no list (or not of the --from kind), or an output that exists, is
     the input itself, or another input or result of the run
  2  usage error: bad option, unknown encoding or bad regular expression
  3  every input is already in the target format: nothing written (never
     with --extended)
)"),
};

// The command line as given. ParseOptions() fills it and refuses combinations that make no sense;
// Run() settles the encodings and picks the route, and CompileOperations() turns the texts of the
// list operations into patterns and enumerators. An empty optional means the option was not given,
// which several places tell apart from its default value.
struct Options {
    // Taken from --to, else from the extension of --output, else M3U for --list-groups.
    // ParseOptions() lets nothing through without a target, which is why Run() can dereference it
    // untested.
    std::optional<TTargetFormat> target;
    playlist::TSourceKind from = playlist::skNone;
    // A given "-" and no option at all both mean standard output for a single input. With several
    // inputs they differ: a given output merges them into one list, while none writes a result
    // beside each input.
    std::optional<std::string> output;
    std::optional<std::string> outputDir;
    bool force = false;
    playlist::TReading reading = playlist::rdExact;
    // Leaving this out is not the same as naming the locale's encoding: the extended reading may
    // take unmarked input for GB18030 only when nothing was named here.
    std::optional<std::string> inputEncoding;
    std::optional<std::string> outputEncoding;
    bool mark = true;
    bool crlf = true;
    // Reports and warnings on standard error; errors are said whatever this is.
    bool quiet = false;
    std::optional<std::string> report;
    bool joinBackups = false;
    // The list operations, as given; their patterns are compiled once parsed.
    std::string dedupe;
    // G, g, N, n: include or exclude by group or name; the pattern.
    std::vector<std::pair<char, std::string>> filters;
    // Applied when the patterns are compiled, after parsing has ended, so it counts for the
    // expressions before it on the command line as well as for those after it.
    bool ignoreCase = false;
    bool listGroups = false;
    std::string sort;
    bool groupsByName = false;
    std::vector<std::string> renames;  // REGEX=REPLACEMENT
    bool nameFromTvgName = false;
    bool checkLinks = false;
    platform::LinkCheckOptions links;
    playlist::LinkMarking marking;
    bool linkOptions = false;  // one of the check's own options was given
    std::vector<std::string> inputs;

    // Decides whether Run() takes the route through one merged list. The options that only shape
    // another operation, --ignore-case and --group-order, are not asked about: alone they leave a
    // run an ordinary conversion.
    bool Operates() const noexcept {
        return !dedupe.empty() || !filters.empty() || listGroups || !sort.empty() ||
               !renames.empty() || nameFromTvgName || checkLinks;
    }
};

// `text` is UTF-8.
void Say(std::string_view text) {
    cli::WriteStandardError(std::string(kProgram) + ": " + cli::ForStandardError(text) + '\n');
}

// `name` is a file's name as the user gave it.
void Say(std::string_view name, std::string_view text) {
    // The name and the text are converted by different functions because they start out
    // differently: the name is in the user's own bytes, while the text is a UTF-8 message.
    cli::WriteStandardError(std::string(kProgram) + ": " + cli::NameForStandardError(name) + ": " +
                            cli::ForStandardError(text) + '\n');
}

// One of the program's own names for what is no file ("standard input"), as
// Say() shows a name: in the locale's character set.
std::string OwnName(const char* name) {
    return cli::ForStandardError(Tr(name));
}

// `n` in the message for its count, in the user's language.
std::string Counted(std::uint64_t n, const char* one, const char* many) {
    // The count is used twice, to pick the form and to fill it: in English 1 gives "1 channel" and
    // 3 gives "3 channels". Languages with other plural rules get theirs from the catalog.
    return Fill(TrN(one, many, n), {std::to_string(n)});
}

// The system's reason, and where the old content is when the file could not
// be put back.
std::string ReasonOf(const platform::FileError& error) {
    // An error number of 0 means that no system call gave a reason, so the exception's own words
    // stand in for it.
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

// The comparison is exact, so "M3U" in capitals is not found. The pointer leads into the constant
// table and stays valid; null stands for an unknown name.
const Format* FormatNamed(std::string_view name) {
    for (const Format& format : kFormats) {
        if (format.name == name) {
            return &format;
        }
    }
    return nullptr;
}

// The kind skNone is not in the table and gives an empty text, so callers that put the name into a
// message have to know first that a kind was asked for.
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
    // "list.m3u" gives the extension ".m3u", which is looked up without its dot. A name without an
    // extension, "-" among them, asks for no target, and the test for an empty extension also
    // keeps substr(1) within the text.
    const std::string extension = cli::NameOf(cli::PathOf(name).extension());
    if (extension.empty()) {
        return std::nullopt;
    }
    return playlist::FormatOfExtension(std::string_view(extension).substr(1));
}

std::string Upper(std::string_view name) {
    std::string upper(name);
    // The parameter is unsigned because toupper() is defined for the values of unsigned char and
    // EOF; a plain char with its high bit set could reach it as a negative number.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// An option that takes one of a few words; false, after saying which, for
// any other.
bool ChooseOne(std::string_view option, std::string_view word,
               std::initializer_list<std::string_view> words, std::string& value) {
    // `value` is written only on a match, so after a refused word it still holds what it held
    // before.
    if (std::find(words.begin(), words.end(), word) != words.end()) {
        value = word;
        return true;
    }
    // For the words exact, address and name the list grows from "exact" to "exact, address" to
    // "exact, address or name". The last word is recognized by its text, so the words given must
    // differ from each other; a single word is shown alone, without any joining.
    std::string list;
    for (const std::string_view w : words) {
        const bool last = w == *std::prev(words.end());
        // Joined as the user's language joins a list.
        list =
            list.empty() ? std::string(w) : Fill(last ? Tr("%s or %s") : Tr("%s, %s"), {list, w});
    }
    Say(Fill(Tr("%1$s takes %2$s, not \"%3$s\""), {option, list, word}));
    return false;
}

// An option that takes one of two words: `value` is whether it is `yes`.
bool ChooseWord(std::string_view option, std::string_view word, std::string_view yes,
                std::string_view no, bool& value) {
    std::string chosen;
    if (!ChooseOne(option, word, {yes, no}, chosen)) {
        return false;
    }
    value = chosen == yes;
    return true;
}

// A number of `option` from `min` to `max`; false, after saying so, for any
// other text.
bool ChooseNumber(std::string_view option, const char* text, double min, double max,
                  double& value) {
    char* end = nullptr;
    // strtod() sets errno when a number does not fit but leaves it alone on success, so an old
    // value has to be cleared for the test below to mean anything.
    errno = 0;
    const double number = std::strtod(text, &end);
    // Refuses text without a number, a number with something behind it such as "10s", and one out
    // of a double's range. The limits are tested in the negated form because every comparison with
    // a NaN is false: "nan" parses as a number and is turned away here.
    if (end == text || *end != '\0' || errno != 0 || !(number >= min && number <= max)) {
        Say(Fill(Tr("%1$s takes a number from %2$s to %3$s, not \"%4$s\""),
                 {option, std::to_string(static_cast<int>(min)),
                  std::to_string(static_cast<int>(max)), text}));
        return false;
    }
    value = number;
    return true;
}

// The options of the link check; false, after saying why, for a wrong value.
bool ChooseLinkOption(int option, const char* text, Options& options);

// Returns the exit status to stop with, or nothing to go on.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
    // The values start at 256, above any character, so they cannot meet the letters of the short
    // options in the same switch. From kTimeout to kPreferWorking they must keep the order of the
    // enumeration in ChooseLinkOption(), which gets them as distances from kTimeout: kRetries is
    // 279, kTimeout 275, and 4 is what arrives.
    enum {
        kInputEncoding = 256,
        kOutputEncoding,
        kEol,
        kBom,
        kForce,
        kReport,
        kJoinBackups,
        kDedupe,
        kIncludeGroup,
        kExcludeGroup,
        kIncludeName,
        kExcludeName,
        kIgnoreCase,
        kListGroups,
        kSort,
        kGroupOrder,
        kRename,
        kNameFrom,
        kCheckLinks,
        kTimeout,
        kSlow,
        kPerHost,
        kJobs,
        kRetries,
        kBudget,
        kDrop,
        kPreferWorking,
    };
    // getopt_long() also takes any unambiguous shortening of a long name, so a new option that
    // shares its beginning with an old one can make a shortening ambiguous that scripts already
    // use. The entry of zeros ends the table.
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
        {"dedupe", required_argument, nullptr, kDedupe},
        {"include-group", required_argument, nullptr, kIncludeGroup},
        {"exclude-group", required_argument, nullptr, kExcludeGroup},
        {"include-name", required_argument, nullptr, kIncludeName},
        {"exclude-name", required_argument, nullptr, kExcludeName},
        {"ignore-case", no_argument, nullptr, kIgnoreCase},
        {"list-groups", no_argument, nullptr, kListGroups},
        {"sort", required_argument, nullptr, kSort},
        {"group-order", required_argument, nullptr, kGroupOrder},
        {"rename", required_argument, nullptr, kRename},
        {"name-from", required_argument, nullptr, kNameFrom},
        {"check-links", no_argument, nullptr, kCheckLinks},
        {"timeout", required_argument, nullptr, kTimeout},
        {"slow", required_argument, nullptr, kSlow},
        {"per-host", required_argument, nullptr, kPerHost},
        {"jobs", required_argument, nullptr, kJobs},
        {"retries", required_argument, nullptr, kRetries},
        {"budget", required_argument, nullptr, kBudget},
        {"drop", required_argument, nullptr, kDrop},
        {"prefer-working", no_argument, nullptr, kPreferWorking},
        {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},
        {nullptr, 0, nullptr, 0},
    };
    const std::string usageHint =
        cli::ForStandardError(Tr("Try 'playlist-convert --help' for more information."));
    // Options are handled as they come: a repeated single-valued option overwrites the earlier
    // one, filters and renames add up, and the first bad value ends the parsing. Rules about
    // combinations have to wait until after the loop, when the order of the options no longer
    // matters.
    for (;;) {
        const int option = getopt_long(argc, argv, "t:f:o:d:xqhV", longOptions, nullptr);
        if (option == -1) {
            break;
        }
        switch (option) {
            case 't':
            // Both options take the same words from kFormats; one stores the entry's target and
            // the other its source kind, which are separate types.
            case 'f': {
                const Format* format = FormatNamed(optarg);
                if (format == nullptr) {
                    Say(Fill(option == 't' ? Tr("unknown target format \"%s\" (txt, m3u or dpl)")
                                           : Tr("unknown source format \"%s\" (txt, m3u or dpl)"),
                             {optarg}));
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
            case kDedupe:
                if (!ChooseOne("--dedupe", optarg, {"exact", "address", "name"}, options.dedupe)) {
                    return kUsage;
                }
                break;
            case kIncludeGroup:
                options.filters.push_back({'G', optarg});
                break;
            case kExcludeGroup:
                options.filters.push_back({'g', optarg});
                break;
            case kIncludeName:
                options.filters.push_back({'N', optarg});
                break;
            case kExcludeName:
                options.filters.push_back({'n', optarg});
                break;
            case kIgnoreCase:
                options.ignoreCase = true;
                break;
            case kListGroups:
                options.listGroups = true;
                break;
            case kSort:
                if (!ChooseOne("--sort", optarg, {"group", "name", "group,name"}, options.sort)) {
                    return kUsage;
                }
                break;
            case kGroupOrder: {
                std::string order;
                if (!ChooseOne("--group-order", optarg, {"seen", "name"}, order)) {
                    return kUsage;
                }
                options.groupsByName = order == "name";
                break;
            }
            case kRename:
                // Kept whole until CompileOperations() splits it, so a malformed rule is told of
                // there. The order of the command line is kept, as each rule may build on the one
                // before.
                options.renames.emplace_back(optarg);
                break;
            case kNameFrom: {
                std::string from;
                if (!ChooseOne("--name-from", optarg, {"tvg-name"}, from)) {
                    return kUsage;
                }
                options.nameFromTvgName = true;
                break;
            }
            case kCheckLinks:
                options.checkLinks = true;
                break;
            case kTimeout:
            case kSlow:
            case kPerHost:
            case kJobs:
            case kRetries:
            case kBudget:
            case kDrop:
            case kPreferWorking:
                // The distance from kTimeout is the number ChooseLinkOption() knows the option by.
                // For --prefer-working, which takes no argument, `optarg` is null and must not be
                // read there.
                if (!ChooseLinkOption(option - kTimeout, optarg, options)) {
                    return kUsage;
                }
                break;
            case 'h': {
                // Help and version end the run as soon as they are met, so what follows on the
                // command line is not looked at and no rule about combinations applies.
                std::string help;
                for (const char* paragraph : kHelp) {
                    // Each paragraph ends with a line break of its own, so the one put between two
                    // of them makes the blank line. Translating paragraph by paragraph lets one
                    // without a translation stay English without affecting the others.
                    help += (help.empty() ? "" : "\n") + std::string(Tr(paragraph));
                }
                std::cout << cli::ForStandardOutput(help);
                return kSuccess;
            }
            case 'V':
                std::cout << kProgram << ' ' << PLC_VERSION << '\n'
                          << kCopyrightLine << cli::ForStandardOutput(Tr(kLicenceWords));
                return kSuccess;
            // getopt_long() has already told what is wrong with the option on standard error; only
            // the hint is left to add.
            default:
                std::cerr << usageHint << '\n';
                return kUsage;
        }
    }
    // By the end of the loop getopt_long() has moved the arguments that are no options to the end
    // of its array, so "a.txt -x b.txt" leaves a.txt and b.txt from `optind` on. A lone "-" counts
    // as such an argument and stays an input.
    options.inputs.assign(argv + optind, argv + argc);

    std::string problem;
    // An output directory makes a batch even of one input, as the result's name is then derived
    // and not given.
    const bool several = options.inputs.size() > 1 || options.outputDir;
    // An explicit --to wins over the extension. This has to come before the fallback for
    // --list-groups and before the test for a missing target.
    if (!options.target && options.output) {
        options.target = TargetOfName(*options.output);
    }
    // Listing the groups writes no list, so it needs no target.
    if (!options.target && options.listGroups) {
        options.target = playlist::tfM3u;
    }
    // One problem is reported per run, the first that applies in this order. The later branches
    // count on the earlier ones having been passed: an empty input list can only be `several`
    // because of --output-dir, for example.
    if (!options.target) {
        problem = options.output && *options.output != "-"
                      ? Fill(Tr("--to is required: \"%s\" names no target format (.txt, .tv, .m3u, "
                                ".m3u8 or .dpl)"),
                             {*options.output})
                      : Tr("--to is required");
    } else if (options.output && options.outputDir) {
        problem = Tr("--output and --output-dir exclude each other");
    } else if (options.output && options.inputs.size() > 1 &&
               options.reading != playlist::rdExtended) {
        problem =
            Tr("--output takes one input (with --extended, it merges them); use --output-dir "
               "for several");
    } else if (options.Operates() && options.reading != playlist::rdExtended) {
        problem = Tr("the list operations need --extended");
    } else if (options.Operates() && options.outputDir) {
        problem = Tr("the list operations make one list: use --output, not --output-dir");
    } else if (several && options.inputs.empty()) {
        problem = Tr("--output-dir needs input files");
    } else if (options.linkOptions && !options.checkLinks) {
        problem = Tr("the link check's options need --check-links");
    } else if (options.joinBackups && options.reading != playlist::rdExtended) {
        problem = Tr("--join-backups needs --extended");
    } else if (several) {
        // This holds for a merge too: standard input can be read once only and has no place among
        // several inputs, whether they become one list or many.
        for (const std::string& input : options.inputs) {
            if (input == "-") {
                problem = Tr("standard input (-) can only be the one input");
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

bool ChooseLinkOption(int option, const char* text, Options& options) {
    // In the order of the options' enumeration, from --timeout on.
    enum { kTimeout, kSlow, kPerHost, kJobs, kRetries, kBudget, kDrop, kPreferWorking };
    // Set whatever the value turns out to be, so that ParseOptions() can refuse these options in a
    // run without --check-links instead of ignoring them.
    options.linkOptions = true;
    platform::LinkCheckOptions& links = options.links;
    // Seconds may have a fraction and are rounded to the nearest millisecond: 0.1 becomes 100 and
    // 2.5 becomes 2500.
    const auto seconds = [](double s) {
        return std::chrono::milliseconds(static_cast<long long>(std::llround(s * 1000)));
    };
    double value = 0;
    switch (option) {
        case kTimeout:
        case kSlow:
        case kBudget: {
            const char* name = option == kTimeout ? "--timeout"
                               : option == kSlow  ? "--slow"
                                                  : "--budget";
            // A timeout has to leave a request some time and starts at 0.1, while the slow limit
            // and the budget may be 0. The upper limit is a day for all three. The conditional
            // below picks the very member that is assigned, so its order must follow that of the
            // names above.
            if (!ChooseNumber(name, text, option == kTimeout ? 0.1 : 0, 86400, value)) {
                return false;
            }
            (option == kTimeout ? links.timeout
             : option == kSlow  ? links.slowAfter
                                : links.budget) = seconds(value);
            return true;
        }
        case kPerHost:
        case kJobs:
        case kRetries: {
            const char* name = option == kPerHost ? "--per-host"
                               : option == kJobs  ? "--jobs"
                                                  : "--retries";
            // A text that is no number in the range has been told of by ChooseNumber() and leaves
            // `value` at 0, which is whole, so the inner test stays quiet. A value such as 1.5
            // passes the range and gets its own message. Zero is allowed for the retries only; the
            // two limits on connections need at least 1.
            if (!ChooseNumber(name, text, option == kRetries ? 0 : 1, 1000, value) ||
                value != std::floor(value)) {
                if (value != std::floor(value)) {
                    Say(Fill(Tr("%1$s takes a whole number, not \"%2$s\""), {name, text}));
                }
                return false;
            }
            (option == kPerHost ? links.perHost
             : option == kJobs  ? links.jobs
                                : links.retries) = static_cast<unsigned>(value);
            return true;
        }
        case kDrop: {
            std::string_view list = text;
            while (true) {
                // Without another comma find() gives npos, which is cut down to the length, so the
                // last word ends where the text does. For "dead,geo" the first round takes 4
                // characters and drops 5, and the second finds the end at 3. A comma at the very
                // end leaves an empty word, which ChooseOne() refuses.
                const std::size_t comma = std::min(list.find(','), list.size());
                std::string word;
                if (!ChooseOne("--drop", list.substr(0, comma),
                               {"dead", "geo", "timeout", "slow", "not-checked"}, word)) {
                    return false;
                }
                // The status is found by its name, so the words offered above must be spelled as
                // LinkStatusName() spells them; one that matched no status would be accepted and
                // drop nothing.
                for (std::size_t s = 0; s < platform::kLinkStatuses; ++s) {
                    const auto status = static_cast<platform::LinkStatus>(s);
                    if (platform::LinkStatusName(status) == word) {
                        options.marking.drop.push_back(status);
                    }
                }
                if (comma == list.size()) {
                    return true;
                }
                list.remove_prefix(comma + 1);
            }
        }
        default:
            // Reached for --prefer-working alone among the options ParseOptions() hands over.
            // `text` is null in this case.
            options.marking.preferWorking = true;
            return true;
    }
}

// What became of one input. Run() goes on with the next input of a batch after any of these and
// folds them into one exit status at the end, while a merge stops at the first input that is not
// kConverted.
enum class Result { kConverted, kNotice, kFailed };

// "lines 4, 9" for the first channels left out, "..." when there were more.
std::string LinesOf(const playlist::ReadReport& report) {
    std::string numbers;
    for (std::size_t i = 0; i < report.leftOutLines.size(); ++i) {
        numbers += (i == 0 ? "" : ", ") + std::to_string(report.leftOutLines[i]);
    }
    if (report.ChannelsLeftOut() > report.leftOutLines.size()) {
        numbers += ", ...";
    }
    return Fill(TrN("line %s", "lines %s", report.leftOutLines.size()), {numbers});
}

// What the extended reading did not carry into the result, a line for each
// kind for scripts to find: channels left out, lines that lost nothing, and
// what the target cannot hold.
void ReportLeftOut(std::string_view shown, const playlist::ReadReport& report, TTargetFormat target,
                   bool lineNumbers) {
    if (report.entries == 0) {
        Say(shown, Tr("no channels read"));
    }
    if (report.ChannelsLeftOut() != 0) {
        std::string parts;
        // Joins the reasons the way the user's language joins a list; the first one goes in
        // without the joining text.
        const auto add = [&parts](const std::string& part) {
            parts = parts.empty() ? part : Fill(Tr("%s, %s"), {parts, part});
        };
        if (const std::size_t n = report.entriesWithoutAddress; n != 0) {
            add(Counted(n, "%s entry without an address", "%s entries without an address"));
        }
        if (const std::size_t n = report.unreadableLines; n != 0) {
            add(Counted(n, "%s line not readable", "%s lines not readable"));
        }
        if (!report.leftOutLines.empty()) {
            parts = Fill(Tr("%1$s (%2$s)"), {parts, LinesOf(report)});
        }
        Say(shown, Fill(Tr("left out %1$s: %2$s"),
                        {Counted(report.ChannelsLeftOut(), "%s channel", "%s channels"), parts}));
    }
    if (report.backupAddresses != 0) {
        Say(shown, Fill(TrN("%s backup address written as an entry of its own, with its "
                            "channel's name and group",
                            "%s backup addresses written as entries of their own, with its "
                            "channel's name and group",
                            report.backupAddresses),
                        {std::to_string(report.backupAddresses)}));
    }
    const std::string format = Upper(playlist::ExtensionOf(target));
    // The M3U writer carries groups only, though the format could hold more.
    const std::string why = target == playlist::tfM3u ? std::string(Tr("not written to M3U"))
                                                      : Fill(Tr("%s holds none"), {format});
    // The table sets the order of the lines and holds the wording of each kind, so a kind added
    // there is reported here without further code.
    for (const playlist::DroppedKind& kind : playlist::kDroppedKinds) {
        const playlist::KindCount& count = report[kind.kind];
        if (count.count == 0) {
            continue;
        }
        // For a list the operations made, the numbers would count lines of the merged text, which
        // the user has never seen, so they are left out.
        const std::string first =
            lineNumbers ? Fill(Tr("; first on line %s"), {std::to_string(count.firstLine)}) : "";
        // The strings made here give TrN() texts that end in a NUL; they live until the whole
        // expression is done, so the pointers stay good through the call of Fill().
        const std::string counted = Fill(TrN(std::string(kind.count.one).c_str(),
                                             std::string(kind.count.many).c_str(), count.count),
                                         {std::to_string(count.count)});
        // These labels do reach the result, unlike the other kinds, and may trouble a player
        // there; hence a warning in place of "not carried".
        if (kind.kind == playlist::Dropped::kAddressLabel) {
            Say(shown, Fill(TrN("%1$s (players may not open it%2$s)",
                                "%1$s (players may not open its%2$s)", count.count),
                            {counted, first}));
        } else {
            Say(shown, Fill(Tr("%1$s not carried (%2$s%3$s)"), {counted, why, first}));
        }
    }
}

// What decoding made of the bytes of a result, and what its encoding could
// not hold, when the user may have to name an encoding.
void ReportEncodings(std::string_view shown, const cli::StreamOutcome& outcome,
                     const cli::Encodings& encodings) {
    // Tells of the guess and names the option that overrides it, as text that is read wrongly in
    // this way can still look like a list.
    if (outcome.guessedGb18030) {
        Say(shown, Fill(Tr("not UTF-8, read as %s (--input-encoding names another encoding)"),
                        {outcome.inputEncoding}));
    }
    if (outcome.replacedBytes != 0) {
        Say(shown, Fill(TrN("%1$s byte not valid in %2$s replaced by U+FFFD; name the list's "
                            "encoding with --input-encoding",
                            "%1$s bytes not valid in %2$s replaced by U+FFFD; name the list's "
                            "encoding with --input-encoding",
                            outcome.replacedBytes),
                        {std::to_string(outcome.replacedBytes), outcome.inputEncoding}));
    }
    // Two numbers, the characters lost and the lines they stand on, let the user tell a stray
    // symbol from a list in an unsuitable encoding. This concerns the output's encoding, while the
    // two messages above are about reading the input.
    if (const platform::Substitutes& lost = outcome.substituted; lost.characters != 0) {
        Say(shown, Fill(Tr("%1$s on %2$s not held by %3$s written as its substitute; "
                           "--output-encoding UTF-8 keeps them"),
                        {Counted(lost.characters, "%s character", "%s characters"),
                         Counted(lost.lines, "%s line", "%s lines"), encodings.output}));
    }
}

// The settings that hold for each input of a run. RunWorkbench() makes two copies with changes,
// one for reading the inputs into M3U and one for writing the merged list, and leaves the original
// as the user's wishes.
struct Job {
    TTargetFormat target;
    playlist::TSourceKind from;
    cli::Encodings encodings;
    playlist::TReading reading;
    bool quiet;
    bool joinBackups;
    // Whether the lines the report names are the input's: not those of a
    // list the operations made.
    bool lineNumbers = true;
};

void Report(std::string_view shown, const cli::StreamOutcome& outcome, const Job& job) {
    // With a notice nothing was converted, so there are no counts worth telling and the report
    // ends here.
    if (outcome.notice) {
        std::string notice;
        // The notice is kept in the window's own text form, while Say() expects UTF-8.
        platform::TextEncoder("UTF-8").Encode(playlist::kNoConversionNotice, true, notice);
        // The notice is the window's, in every language.
        Say(shown, Fill(Tr("%1$s (already %2$s; nothing written)"),
                        {notice, playlist::ExtensionOf(job.target)}));
        return;
    }
    ReportEncodings(shown, outcome, job.encodings);
    if (outcome.nulLine != 0) {
        Say(shown,
            Fill(Tr("%s; what follows is not read"), {cli::NulByteText(outcome.nulLine).shown}));
    }
    // The two readings count differently: the extended one fills the full report, the exact one
    // only the number of entry lines it passed over.
    if (job.reading == playlist::rdExtended) {
        ReportLeftOut(shown, outcome.report, job.target, job.lineNumbers);
        return;
    }
    if (outcome.skippedEntryLines != 0) {
        Say(shown, Fill(Tr("%s #EXTINF line(s) not of the form \"#EXTINF:-1,name\" skipped"),
                        {std::to_string(outcome.skippedEntryLines)}));
    }
}

// Why an input that converted gets no result: it holds no list, or not of
// the kind --from names. Nothing when it gets one.
std::optional<cli::Message> Refusal(const cli::StreamOutcome& outcome, const Job& job) {
    using cli::Said;
    // Asked first, as a contradiction of --from refuses the input even when it does hold a list.
    // The causes after it go from the most telling to the most general, so that the message names
    // what the user can change and not a mere consequence of it.
    if (outcome.otherKind) {
        const std::string_view from = NameOf(job.from);
        // A TXT list has no header, so for it the contradiction is that a header was found; for
        // the other two kinds it is that theirs was missing.
        if (job.from == playlist::skTxt) {
            return outcome.kind == playlist::skM3u
                       ? Said("--from %s, but the first line is an M3U header", {from})
                       : Said("--from %s, but the first line is a DPL header", {from});
        }
        return job.from == playlist::skM3u
                   ? Said("--from %s, but the first line is not an M3U header", {from})
                   : Said("--from %s, but the first line is not a DPL header", {from});
    }
    if (outcome.list) {
        return std::nullopt;
    }
    // Comes before the NUL's own message because UTF-16 text is full of zero bytes: "#" is the
    // bytes 23 00 in little-endian order. The NUL would be reported truly, but the encoding is
    // what the user has to name.
    if (outcome.unmarkedUtf16 == platform::ByteOrderMark::kUtf16Le) {
        return Said(
            "looks like UTF-16 LE without a byte-order mark; use --input-encoding UTF-16LE");
    }
    if (outcome.unmarkedUtf16 == platform::ByteOrderMark::kUtf16Be) {
        return Said(
            "looks like UTF-16 BE without a byte-order mark; use --input-encoding UTF-16BE");
    }
    if (outcome.nulLine != 0) {
        const cli::Message nul = cli::NulByteText(outcome.nulLine);
        // Built by hand in both languages, as a message is put into another one: the English text
        // goes into the JSON report, the translated one to the user.
        return cli::Message{Fill("%s; no list before it", {nul.english}),
                            Fill(Tr("%s; no list before it"), {nul.shown})};
    }
    if (outcome.lines == 0) {
        return Said("the input is empty");
    }
    // The exact reading gets a message of its own, since what it refuses may well be a TXT list
    // that --extended reads.
    if (job.reading == playlist::rdExact) {
        return Said(
            "the first line is neither an M3U nor a DPL header; a TXT list needs --extended");
    }
    if (outcome.kind == playlist::skNone) {
        return Said("the input holds only blank lines");
    }
    if (job.from != playlist::skNone) {
        return Said("holds no channel read as %s", {Upper(NameOf(job.from))});
    }
    // The first line left out is a good place to start looking; when none was noted the message
    // does without a number.
    const std::vector<std::size_t>& lines = outcome.report.leftOutLines;
    if (lines.empty()) {
        return Said("holds no channel, and its first line is no M3U or DPL header");
    }
    return Said(
        "holds no channel (line %s is the first not read as one), and its first line is no M3U "
        "or DPL header",
        {std::to_string(lines.front())});
}

// Where a result goes. `kind` decides how ConvertOne() opens it: a file is replaced as a whole
// once the conversion is done, while the other kinds are written to as the bytes come.
struct Output {
    cli::OutputKind kind;
    fs::path path;
    std::string name;   // as the user gave it, for the report
    std::string shown;  // as messages name it
};

// The standard streams get two names, a fixed English one for the JSON report, where scripts look
// for it, and a translated one for messages. A file goes by the name the user gave in both.
Output OutputNamed(const std::string& name) {
    const cli::OutputKind kind = cli::KindOfOutput(name);
    switch (kind) {
        case cli::OutputKind::kStandardOutput:
            return {kind, name, "standard output", OwnName("standard output")};
        case cli::OutputKind::kStandardError:
            return {kind, name, "standard error", OwnName("standard error")};
        default:
            return {kind, cli::PathOf(name), name, name};
    }
}

// A save of the file that was killed, or could not put it back, left its old
// content in a backup: said each time the file is read or written, never
// touched.
void ReportLeftBackups(std::string_view name, const fs::path& path) {
    for (const fs::path& backup : platform::LeftBackups(path)) {
        Say(name, Fill(Tr("\"%s\" holds its content from before a save that did not finish; kept "
                          "as it is"),
                       {platform::DisplayPath(backup)}));
    }
}

// Converts one input into `output` and tells on standard error what the user
// must know. `guard` says what a file output may not replace; a result made
// is added to it. Throws platform::CancelledError when interrupted, once what
// was made is removed or put back.
Result ConvertOne(const std::string& input, const Output& output, cli::OutputGuard& guard,
                  const Job& job, cli::InputReport& told, cli::ByteSource* made = nullptr,
                  cli::ByteSink* into = nullptr) {
    const platform::CancelToken* cancel = &cli::Interruption();
    const std::string inputName = input == "-" ? "standard input" : input;
    // The list the operations made is told of by their name.
    const std::string shownInput = input == "-"      ? OwnName("standard input")
                                   : made != nullptr ? OwnName(input.c_str())
                                                     : input;
    // Filled in before anything can fail, so that the JSON report names the input and its target
    // also when nothing could be opened.
    told.input = inputName;
    told.target = job.target;
    // Says the reason to the user in their language and leaves the English one in the report, so
    // the two cannot drift apart. failedFor() is the same for a reason that exists in one text
    // only.
    const auto failed = [&](std::string_view name, const cli::Message& reason) {
        Say(name, reason.shown);
        told.reason = reason.english;
        return Result::kFailed;
    };
    const auto failedFor = [&](std::string_view name, const std::string& reason) {
        return failed(name, {reason, reason});
    };
    // Asked before the output is opened, so the backups told of are those of earlier runs.
    // Standard input and the pipe have no path to look beside.
    if (!job.quiet) {
        if (input != "-" && made == nullptr) {
            ReportLeftBackups(input, cli::PathOf(input));
        }
        if (output.kind == cli::OutputKind::kFile) {
            ReportLeftBackups(output.name, output.path);
        }
    }
    try {
        // Stays empty when the bytes come from the caller's source, which then has no file
        // identity to compare with the output either.
        std::optional<cli::FileSource> file;
        if (made == nullptr && input == "-") {
            file.emplace(cancel);
        } else if (made == nullptr) {
            file.emplace(cli::PathOf(input), cancel);
        }
        cli::ByteSource* const source = made != nullptr ? made : &*file;
        // An empty identity that lives as long as the program, for the reference below to refer to
        // when no file was opened.
        static const std::optional<cli::FileId> kNoId;
        const std::optional<cli::FileId>& sourceId = file ? file->Id() : kNoId;
        // Lists only, for every input: one that holds no list writes nothing, and Refusal() then
        // finds the reason in the outcome.
        const cli::Checks checks{job.from, true, job.joinBackups};
        cli::StreamOutcome outcome;
        std::optional<cli::Message> refusal;
        // The caller owns this sink and decides what becomes of its bytes, so nothing is opened or
        // committed here and `output` serves only for names.
        if (into != nullptr) {
            outcome =
                cli::ConvertStream(*source, *into, job.target, job.encodings, job.reading, checks);
            refusal = Refusal(outcome, job);
        } else if (output.kind == cli::OutputKind::kFile) {
            // The guard is told of the current input before the sink is made with it, as the sink
            // needs it to refuse an output that is that same file. In a batch these two members
            // change with each input, while the lists in the guard grow or stay.
            guard.input = sourceId;
            guard.inputName = input;
            cli::FileSink sink(output.path, output.name, guard, cancel);
            outcome =
                cli::ConvertStream(*source, sink, job.target, job.encodings, job.reading, checks);
            refusal = Refusal(outcome, job);
            // Left uncommitted, the output stays as it was.
            if (!outcome.notice && !refusal) {
                sink.Commit();
                // The identity is read after the commit, when the path leads to the new file. A
                // later input of the batch whose result gets the same path, as a.txt and a.dpl do,
                // is then known to meet a result of this run.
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
            // A stream is not replaced but written into, so reading from and writing to one file,
            // as with output appended to the input by the shell, has to be refused before the
            // first byte. Both identities must be known; two unknown ones would compare equal.
            if (sourceId && sourceId == sink->Id()) {
                throw cli::OutputRefused(TrLater("%s: is the input itself; not written"),
                                         {output.name});
            }
            outcome =
                cli::ConvertStream(*source, *sink, job.target, job.encodings, job.reading, checks);
            refusal = Refusal(outcome, job);
        }
        // Stored before the refusal is looked at, so the report has the counts of an input that
        // gets no result too.
        told.outcome = outcome;
        if (refusal) {
            return failed(shownInput, *refusal);
        }
        if (!job.quiet) {
            Report(shownInput, outcome, job);
        }
        if (outcome.notice) {
            told.status = cli::InputReport::Status::kNotice;
            return Result::kNotice;
        }
        told.status = cli::InputReport::Status::kConverted;
        told.output = output.name;
        return Result::kConverted;
    } catch (const platform::CancelledError&) {
        // An interruption ends the whole run. It is passed on for main() to finish by the signal
        // and must not become the failure of one input, after which a batch would go on.
        throw;
    } catch (const cli::OutputRefused& e) {
        cli::WriteStandardError(std::string(kProgram) + ": " +
                                // Its words in the locale's character set, the names as given.
                                Fill(cli::ForStandardError(Tr(e.Format())), e.Names()) + '\n');
        told.reason = e.what();
    } catch (const platform::FileError& e) {
        // Input and output raise the same kind of error, so the operation tells whose name belongs
        // in front: opening or reading is laid to the input, anything else to the output.
        const bool reading = e.Op() == platform::FileOp::kOpen || e.Op() == platform::FileOp::kRead;
        return failedFor(reading ? shownInput : output.shown, ReasonOf(e));
    } catch (const cli::NotEnoughMemory& e) {
        // This type derives from std::bad_alloc, so its handler has to stand before the general
        // one, or the message that says where memory ran out would be lost.
        return failed(shownInput, {e.what(), e.Shown()});
    } catch (const std::bad_alloc&) {
        return failed(shownInput, cli::Said("not enough memory"));
    } catch (const cli::TranslatedError& e) {
        return failed(shownInput, {e.what(), e.Shown()});
    } catch (const std::exception& e) {
        // RunWorkbench() waits for cli::BytePipe::Broken to come out of this function, so that
        // type must stay one that this handler does not catch.
        return failedFor(shownInput, e.what());
    }
    return Result::kFailed;
}

// The report --report asks for, replacing FILE whole; false when it could
// not be written, which fails the run.
bool WriteJsonReport(const std::optional<std::string>& file,
                     const std::vector<cli::InputReport>& told,
                     const playlist::WorkbenchCounts* operations = nullptr) {
    // Not being asked for a report counts as success, so callers can take false for a failure
    // without looking at the option themselves.
    if (!file) {
        return true;
    }
    try {
        platform::SaveFileBytes(cli::PathOf(*file), cli::JsonReport(told, operations));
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
    // The loop goes on after a failure, so the user learns of all the inputs that cannot be read
    // in one run.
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

// The operations' patterns compiled: false, after saying which pattern is
// wrong and where, for one that is not a regular expression.
bool CompileOperations(const Options& options, playlist::Operations& ops) {
    // Follows the pattern being compiled, for the one handler below to quote. It only views texts
    // that `options` owns, which outlive this call.
    std::string_view given;
    try {
        for (const auto& [option, pattern] : options.filters) {
            given = pattern;
            platform::Pattern compiled(pattern, options.ignoreCase);
            switch (option) {
                case 'G':
                    ops.includeGroups.push_back(std::move(compiled));
                    break;
                case 'g':
                    ops.excludeGroups.push_back(std::move(compiled));
                    break;
                case 'N':
                    ops.includeNames.push_back(std::move(compiled));
                    break;
                // Stands for 'n', the one letter ParseOptions() stores besides the three above. A
                // new letter needs its own case, or it would exclude by name.
                default:
                    ops.excludeNames.push_back(std::move(compiled));
                    break;
            }
        }
        for (const std::string& rename : options.renames) {
            std::optional<std::pair<std::string, std::string>> rule =
                playlist::SplitRenameRule(rename);
            if (!rule) {
                Say(Fill(Tr("--rename takes REGEX=REPLACEMENT, not \"%s\""), {rename}));
                return false;
            }
            given = rename;
            ops.renames.push_back(
                {platform::Pattern(rule->first, options.ignoreCase), std::move(rule->second)});
        }
    } catch (const platform::PatternError& e) {
        Say(e.Position()
                ? Fill(Tr("invalid regular expression \"%1$s\" at position %2$s: %3$s"),
                       {given, std::to_string(*e.Position()), e.what()})
                : Fill(Tr("invalid regular expression \"%1$s\": %2$s"), {given, e.what()}));
        return false;
    }
    ops.nameFromTvgName = options.nameFromTvgName;
    // ChooseOne() has let only these words through, so the last arm means that the option was not
    // given and not that a word is unknown. A new word has to be added in both places.
    ops.dedupe = options.dedupe == "exact"     ? playlist::Dedupe::kExact
                 : options.dedupe == "address" ? playlist::Dedupe::kAddress
                 : options.dedupe == "name"    ? playlist::Dedupe::kName
                                               : playlist::Dedupe::kNone;
    ops.sort = options.sort == "group"        ? playlist::SortBy::kGroup
               : options.sort == "name"       ? playlist::SortBy::kName
               : options.sort == "group,name" ? playlist::SortBy::kGroupThenName
                                              : playlist::SortBy::kNone;
    ops.groupsByName = options.groupsByName;
    return true;
}

// What the operations did, a line each.
void ReportOperations(std::size_t inputs, const playlist::WorkbenchCounts& counts) {
    const std::string shown = OwnName(kListOperations);
    if (inputs > 1) {
        Say(shown,
            Fill(Tr("merged %1$s into %2$s"), {Counted(inputs, "%s input", "%s inputs"),
                                               Counted(counts.in, "%s channel", "%s channels")}));
    }
    if (counts.renamed != 0) {
        Say(shown, Counted(counts.renamed, "renamed %s channel", "renamed %s channels"));
    }
    if (counts.filteredOut != 0) {
        Say(shown,
            Counted(counts.filteredOut, "filtered out %s channel", "filtered out %s channels"));
    }
    if (counts.duplicates != 0) {
        Say(shown, Counted(counts.duplicates, "removed %s duplicate", "removed %s duplicates"));
    }
    constexpr std::size_t kNamesShown = 5;
    for (std::size_t i = 0; i < counts.otherNames.size() && i < kNamesShown; ++i) {
        // The first of a pair is the name that was kept and the second the dropped one, so they go
        // into the message the other way round.
        Say(shown, Fill(Tr("\"%1$s\" has the address of \"%2$s\"; kept as \"%2$s\""),
                        {counts.otherNames[i].second, counts.otherNames[i].first}));
    }
    // With 8 names 5 are shown and 3 are summed up. For fewer than 5 the subtraction wraps around,
    // as the type is unsigned, but then the condition is false and the number goes unused.
    if (const std::size_t more = counts.otherNames.size() - kNamesShown;
        counts.otherNames.size() > kNamesShown) {
        Say(shown, Counted(more, "%s more name had the address of another",
                           "%s more names had the address of another"));
    }
    // Said even when no operation changed anything and when nothing is left, so each run that is
    // not quiet ends its report with a total.
    Say(shown, Counted(counts.out, "%s channel out", "%s channels out"));
}

// Checks the list's addresses and marks it, as counted in `counts`. The
// first interruption ends the check, and what was checked is still written;
// a live count goes to standard error when it is a terminal.
bool CheckListLinks(const Options& options, const Job& job, playlist::M3uList& list,
                    playlist::WorkbenchCounts& counts) {
    // A copy, as one setting depends on the target: TXT has no attributes to hold a status, so
    // there the marks become groups.
    playlist::LinkMarking marking = options.marking;
    marking.groups = job.target == playlist::tfTxt;
    // The verdicts come back for these addresses and MarkLinks() applies them to the same list, so
    // the list must not change in between.
    const std::vector<std::string> addresses = playlist::LinkAddresses(list, marking.preferWorking);
    const bool live = !job.quiet && cli::StandardErrorIsTerminal();
    using Clock = std::chrono::steady_clock;
    Clock::time_point shown{};
    const auto progress = [&](std::size_t checked, std::size_t total) {
        const Clock::time_point now = Clock::now();
        // Redrawn at most ten times a second, but the final count is shown however soon it comes,
        // so the line does not stop short of the total.
        if (live && (checked == total || now - shown >= std::chrono::milliseconds(100))) {
            shown = now;
            // The carriage return goes back to the start of the line, so each count overwrites the
            // last one; the line break written after the check ends that line before anything else
            // is said.
            cli::WriteStandardError(
                "\r" + std::string(kProgram) + ": " +
                cli::ForStandardError(Fill(Tr("checking links: %1$s/%2$s"),
                                           {std::to_string(checked), std::to_string(total)})));
        }
    };
    // A token of the check's own. An interruption that set the program's token would stop the
    // output's conversion as well, and what was checked could not be written.
    platform::CancelToken stop;
    std::vector<platform::LinkVerdict> verdicts;
    try {
        // Lives as long as the try block, so interruptions are diverted to `stop` during the check
        // only; one that comes later acts on the run again.
        const cli::DivertedInterruption diverted(stop);
        verdicts = platform::CheckLinks(addresses, options.links, stop, progress);
    } catch (const std::exception& e) {
        Say(OwnName(kLinkCheck), e.what());
        return false;
    }
    if (live) {
        cli::WriteStandardError("\n");
    }
    const playlist::LinkCounts& found =
        *(counts.links = playlist::MarkLinks(list, verdicts, marking));
    // The total was counted before the check, so the channels it dropped are taken off here for
    // the report to agree with the list.
    counts.out -= found.dropped;
    if (job.quiet) {
        return true;
    }
    // A count of each status, in the statuses' order.
    constexpr const char* kStatusCounts[] = {
        TrLater("%s ok"),          TrLater("%s slow"),    TrLater("%s geo"),
        TrLater("%s dead"),        TrLater("%s timeout"), TrLater("%s not checked"),
        TrLater("%s not reached"),
    };
    // The texts are picked by a status's number, so a status added to the enumeration without a
    // text here stops the build.
    static_assert(std::size(kStatusCounts) == platform::kLinkStatuses);
    std::string summary;
    for (std::size_t s = 0; s < platform::kLinkStatuses; ++s) {
        if (const std::size_t n = found.channels[s]; n != 0) {
            const std::string count = Fill(Tr(kStatusCounts[s]), {std::to_string(n)});
            summary = summary.empty() ? count : Fill(Tr("%s, %s"), {summary, count});
        }
    }
    // The list has already lost the dropped channels, so they are added back: 95 left and 5
    // dropped make the 100 that were there.
    const std::string checked =
        Counted(list.channels.size() + found.dropped, "%s channel", "%s channels");
    const std::string said = summary.empty() ? checked : Fill(Tr("%1$s: %2$s"), {checked, summary});
    Say(OwnName(kLinkCheck), stop.Cancelled() ? Fill(Tr("%s (interrupted)"), {said}) : said);
    if (found.backupsPutFirst != 0) {
        Say(OwnName(kLinkCheck),
            Counted(found.backupsPutFirst, "put %s backup that plays before its first address",
                    "put %s backups that play before their first address"));
    }
    if (found.dropped != 0) {
        Say(OwnName(kLinkCheck),
            Counted(found.dropped, "dropped %s channel", "dropped %s channels"));
    }
    return true;
}

// Merges the inputs into one list, runs the operations on it and writes it
// to the one output. The inputs are read into M3U on a thread of their own
// while the output's conversion takes what they give: channel by channel
// when no operation needs the whole list, else once the list is whole. A
// failure to read an input writes nothing: a file output is not replaced,
// and a stream gets the result of several inputs only once all are read.
int RunWorkbench(const Options& options, const Job& job) {
    // Compiled before any input or output is touched, so that a bad expression is a usage error
    // with nothing read and nothing written.
    playlist::Operations ops;
    if (!CompileOperations(options, ops)) {
        return kUsage;
    }
    const std::vector<std::string> inputs =
        options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
    // A merge is worth nothing with an input missing, so all are looked at first. A single one is
    // simply opened, and its failure told of, by ConvertOne().
    if (inputs.size() > 1 && !InputsOpen(inputs)) {
        return kFailed;
    }
    // Each input is read into M3U, which holds all that every form carries.
    Job reading = job;
    reading.target = playlist::tfM3u;
    // The text between the two conversions is UTF-8 with plain line breaks and no mark; the
    // encoding, mark and breaks the user asked for belong to the second conversion, as does the
    // joining of backup addresses.
    reading.encodings.output = "UTF-8";
    reading.encodings.mark = false;
    reading.encodings.crlf = false;
    reading.joinBackups = false;
    // The merged header comes first, so the inputs after the first are asked
    // for theirs before: a stream among them cannot be, and is held.
    std::vector<std::string> otherHeaders;
    // Listing the groups and checking the links need the whole list, whatever the other operations
    // are. The loop starts at the second input because the first one's header arrives in time by
    // itself; the others have to be opened once more to be asked for theirs.
    bool streams = !options.listGroups && !options.checkLinks && playlist::Streams(ops);
    for (std::size_t i = 1; i < inputs.size() && streams; ++i) {
        std::error_code error;
        streams = inputs[i] != "-" && fs::is_regular_file(cli::PathOf(inputs[i]), error);
    }
    if (streams) {
        const cli::Checks checks{reading.from, true, false};
        for (std::size_t i = 1; i < inputs.size(); ++i) {
            otherHeaders.push_back(
                cli::HeaderOf(inputs[i], reading.encodings, reading.reading, checks));
        }
    }

    cli::BytePipe pipe;
    // This and the three after it are filled by the reading thread and looked at here only after
    // it has been joined, so they need no lock. They are declared before `joined`, whose
    // destructor ends the thread while they still exist.
    std::vector<cli::InputReport> told;
    playlist::WorkbenchCounts counts;
    playlist::M3uList list;
    std::vector<std::size_t> order;  // of the sorted list, which is only written
    // Reads every input and hands the merged list to the pipe; false when
    // one failed, said already.
    const auto readInputs = [&]() -> bool {
        // From here on the lambda works with what it has captured, and it moves `otherHeaders`
        // away, so it can run once only: on this thread for --list-groups, else on the reading
        // thread.
        cli::PipeWriter writer(pipe);
        cli::MergedText merged(writer, std::move(otherHeaders));
        // Without any operation, a merge passes the inputs' text on as it is;
        // else every channel goes through those that take one at a time,
        // and the list is held for the rest.
        // Room for a channel of every two short lines of the inputs: growing
        // would hold the channels twice. Room never written to costs no
        // memory.
        constexpr std::size_t kBytesPerChannel = 64;
        std::vector<std::size_t> roomFor;
        for (const std::string& input : inputs) {
            std::error_code error;
            const std::uintmax_t size = fs::file_size(cli::PathOf(input), error);
            // An input of 6400 bytes gets room for 100 channels. The error is asked about first
            // because file_size() returns the largest number there is when it fails, as it does
            // for a pipe.
            roomFor.push_back(error || input == "-" ? 0 : size / kBytesPerChannel);
        }
        // The start value has the type of the sizes, as std::accumulate adds up in the type of its
        // start; a plain 0 would add in int.
        const std::size_t roomForAll =
            std::accumulate(roomFor.begin(), roomFor.end(), std::size_t{0});
        std::optional<playlist::ChannelStream> stream;
        // Left empty in one case, a merge passed through without any operation, and that case is
        // recognized below by this being empty.
        if (ops.Any() || !streams) {
            // What passes through holds its keys only: their table grows with them.
            stream.emplace(ops, !streams, true, streams ? 0 : roomForAll);
        }
        cli::OutputGuard noGuard;
        std::size_t channels = 0;
        // The names of --dedupe address are compared on a worker of their
        // own, off the path every channel takes.
        std::vector<std::pair<std::string, std::string>> otherNames;
        cli::SerialWorker namer;
        // A list held points into its texts, and only names that differ are
        // copied.
        const auto compareNames = [&] {
            // A generic lambda, as the two calls below hand over different types: pairs that own
            // their text when streaming, views when the list is held.
            const auto compare = [&otherNames, &namer](auto taken) {
                if (taken.empty()) {
                    return;
                }
                // Shared ownership lets the task be copied without copying the names, and keeps
                // them alive until the worker has got to them.
                auto pairs = std::make_shared<decltype(taken)>(std::move(taken));
                namer.Post([&otherNames, pairs] {
                    for (auto& [kept, dropped] : *pairs) {
                        if (!playlist::SameName(kept, dropped)) {
                            otherNames.emplace_back(std::move(kept), std::move(dropped));
                        }
                    }
                });
            };
            // When streaming, the texts of a batch are gone before the worker compares the names,
            // so they must be owned. A held list keeps its texts, so views will do.
            if (streams) {
                compare(stream->TakeOtherNames());
            } else {
                compare(stream->TakeOtherNameViews());
            }
        };
        cli::SerialWorker reader, taker;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            // Only gives ConvertOne() something to name, as the sink passed along receives the
            // bytes. Its kind is not that of a file, so no backups are looked for under the name.
            const Output memory{cli::OutputKind::kStandardOutput, {}, "memory", "memory"};
            cli::InputReport& read = told.emplace_back();
            playlist::M3uList one;
            if (!streams) {
                // The first list gets room for the channels of all inputs because it becomes the
                // list the others are merged into; each of the others needs room for its own.
                one.channels.reserve(i == 0 ? roomForAll : roomFor[i]);
            }
            playlist::M3uList renamed;  // the texts of a streamed channel renamed
            bool firstChannel = true;
            bool firstKept = false;
            std::vector<bool> kept;
            // Takes one batch of an input for the held list: the stream's operations mark in
            // `kept` which channels stay, and only these are moved over. Whether the input's very
            // first channel stayed is noted for the merge, across the batches.
            const auto intoList = [&](cli::ChannelBatch& batch) {
                stream->Take(batch.channels, one, kept);
                compareNames();
                for (std::size_t c = 0; c < batch.channels.size(); ++c) {
                    if (firstChannel) {
                        firstKept = kept[c];
                        firstChannel = false;
                    }
                    if (kept[c]) {
                        one.channels.push_back(std::move(batch.channels[c]));
                    }
                }
                // The channels point into the batch's text, so the list takes the text over along
                // with them; without it they would refer to freed memory.
                one.Keep(std::move(batch.text));
                if (batch.last) {
                    one.header = std::move(batch.header);
                    one.trailing = batch.trailing;
                }
            };
            // The streaming counterpart of intoList(): the channels go straight on to the merged
            // text and nothing of the batch is kept.
            const auto onward = [&](cli::ChannelBatch& batch) {
                if (i == 0 && (!batch.channels.empty() || batch.last)) {
                    merged.Header(batch.header);
                }
                stream->Take(batch.channels, renamed, kept);
                compareNames();
                for (std::size_t c = 0; c < batch.channels.size(); ++c) {
                    // Dropped channels are passed on too, with their flag, so that the writer
                    // knows of each place where one stood and whether it was the first of its
                    // input.
                    merged.Channel(batch.channels[c], firstChannel, kept[c]);
                    firstChannel = false;
                }
                // The renamed texts are needed until the channels above are written and no longer;
                // clearing them per batch keeps memory from growing with the input.
                renamed = {};
                if (batch.last) {
                    merged.EndOfInput(batch.trailing);
                }
            };
            std::optional<cli::ListSink> channelSink;
            std::optional<cli::BodySink> bodySink;
            cli::ByteSink* sink = nullptr;
            // Three routes for an input's M3U: into the held list, channel by channel through the
            // operations, or as text with only the header taken care of. The sinks live in the
            // optionals above until the end of this round.
            if (!streams) {
                sink = &channelSink.emplace(reader, taker, intoList);
            } else if (ops.Any()) {
                sink = &channelSink.emplace(reader, taker, onward);
            } else {
                sink = &bodySink.emplace(writer, i == 0 ? &merged : nullptr);
            }
            // The first input that fails ends the reading, and the later ones are not opened.
            // ConvertOne() has told the reason and left it in `read`.
            if (ConvertOne(inputs[i], memory, noGuard, reading, read, nullptr, sink) !=
                Result::kConverted) {
                return false;
            }
            // ConvertOne() has noted "memory" as the output, which is no place the user could
            // look; the real output gets an entry of its own.
            read.output.clear();
            if (channelSink) {
                // The workers may still be busy with the last batches when the conversion returns.
                // Only after this are `one` and the flags about its first channel complete.
                channelSink->Finish();
            }
            channels += read.outcome ? read.outcome->report.channels : 0;
            if (streams) {
                continue;
            }
            // Lines after the lists before go with this list's first
            // channel, also when it was dropped.
            if (!firstChannel && !firstKept) {
                list.trailing = {};
            }
            if (i == 0) {
                list = std::move(one);
            } else {
                // Inputs are merged in the order of the command line, which matters further on,
                // where the first of several duplicates is kept and groups may be ranked as first
                // seen.
                list.Merge(std::move(one));
            }
        }
        if (!streams) {
            try {
                // The check marks and drops channels: their order is made, not only written.
                const bool inPlace = options.listGroups || options.checkLinks;
                counts = playlist::ApplyRest(ops, *stream, list, inPlace ? nullptr : &order);
            } catch (const std::exception& e) {
                Say(OwnName(kListOperations), e.what());
                return false;
            }
            if (options.checkLinks && !CheckListLinks(options, job, list, counts)) {
                return false;
            }
        } else if (stream) {
            counts = stream->Counts();
        } else {
            // Without a channel stream nothing was renamed, left out or dropped, so the channels
            // the readings counted came out as they went in.
            counts.in = counts.out = channels;
        }
        // The last comparisons may still be waiting on the worker; the names may be moved only
        // once it is done with them.
        namer.Wait();
        counts.otherNames = std::move(otherNames);
        if (!job.quiet) {
            ReportOperations(inputs.size(), counts);
        }
        // The caller prints the groups from `list`, so the list has to survive here and nothing
        // goes into the pipe, which no one reads in this case.
        if (options.listGroups) {
            return true;
        }
        if (streams) {
            merged.End();
        } else {
            playlist::WriteM3uText(
                list, [&writer](std::string_view piece) { writer.Write(piece); }, order);
            writer.Flush();
        }
        // Written out, the list, its keys and its texts are freed while the
        // output's conversion ends.
        pipe.Close();
        list = {};
        return true;
    };

    if (options.listGroups) {
        // Runs on this thread, as there is no output conversion to feed. A failure still writes
        // the report of the inputs read so far; its own result no longer matters, as the run has
        // failed anyway.
        if (!readInputs()) {
            WriteJsonReport(options.report, told);
            return kFailed;
        }
        std::string groups;
        for (const auto& [group, count] : playlist::Groups(list)) {
            // One line for each group, as in "12", a tab and "News": with the count in front, a
            // group name may contain tabs or blanks and the line can still be split.
            groups += std::to_string(count) + '\t' + group + '\n';
        }
        std::cout << groups << std::flush;
        return WriteJsonReport(options.report, told, &counts) ? kSuccess : kFailed;
    }

    // Set by the reading thread and read after the join. It stays false when that thread ends by
    // an exception.
    bool inputsRead = false;
    std::thread reader([&] {
        try {
            inputsRead = readInputs();
            if (inputsRead) {
                pipe.Close();
            } else {
                // A null pointer stands for a failure that has been told of already: the output's
                // conversion is only broken off and has nothing to add.
                pipe.Fail(nullptr);
            }
        } catch (const cli::BytePipe::Broken&) {
            // The output gave up, and says why.
        } catch (...) {
            // An exception that left a thread's function would end the program through
            // std::terminate(), so it is handed to the pipe for the other side.
            pipe.Fail(std::current_exception());
        }
    });
    // The reading thread ends before this one leaves, however it leaves.
    struct Joined {
        cli::BytePipe& pipe;
        std::thread& thread;
        void Join() {
            // Makes a second call harmless: Join() is called by hand before the shared results are
            // read, and again by the destructor.
            if (thread.joinable()) {
                // Comes before the join, as the reading thread may be waiting for room in the pipe
                // that nobody will make any more; joining first could wait forever.
                pipe.Abandon();
                thread.join();
            }
        }
        ~Joined() { Join(); }
    } joined{pipe, reader};

    cli::OutputGuard guard;
    // The output must not be any of the inputs, as they are read while it is made. Standard input
    // is left out: "-" is not a path here, though a file of that name may exist.
    for (const std::string& input : inputs) {
        if (const std::optional<cli::FileId> id = cli::RegularFileId(cli::PathOf(input));
            id && input != "-") {
            guard.otherInputs.push_back(*id);
        }
    }
    Job writing = job;
    // What comes out of the pipe is known to be M3U in UTF-8, whatever the user said of the
    // inputs, so neither --from nor the guess applies any more. Output encoding, mark and line
    // breaks stay those of the user.
    writing.from = playlist::skM3u;
    writing.encodings.input = "UTF-8";
    writing.encodings.guessGb18030 = false;
    writing.lineNumbers = false;
    const Output output = OutputNamed(options.output.value_or("-"));
    cli::PipeSource made(pipe);
    cli::InputReport written;
    std::optional<cli::StreamSink> stream;
    std::optional<cli::HeldSink> held;
    // A stream cannot take back what it was given, so the result of several inputs is held until
    // all are read. A file needs no holding: a broken pipe ends the conversion before the commit.
    // A single input is written as it comes.
    if (inputs.size() > 1 && output.kind != cli::OutputKind::kFile) {
        if (output.kind == cli::OutputKind::kStandardOutput) {
            stream.emplace(&cli::Interruption());
        } else if (output.kind == cli::OutputKind::kStandardError) {
            stream.emplace(&cli::Interruption(), STDERR_FILENO);
        } else {
            stream.emplace(output.path, &cli::Interruption());
        }
        held.emplace(*stream);
    }
    Result result = Result::kFailed;
    bool broken = false;
    try {
        result = ConvertOne(kListOperations, output, guard, writing, written, &made,
                            held ? &*held : nullptr);
    } catch (const cli::BytePipe::Broken&) {
        broken = true;  // an input failed, and said so
    }
    // The output failed while the inputs may be fine. Emptying the pipe lets the reading thread
    // finish and tell of each input, where leaving now would cut it off.
    if (result == Result::kFailed && !broken) {
        // The inputs are still read to their end, each told of as before.
        try {
            std::string rest(1 << 16, '\0');
            while (pipe.Read(rest.data(), rest.size()) != 0) {
            }
        } catch (const cli::BytePipe::Broken&) {
        }
    }
    // From here on the reading thread is gone, and what it filled can be read.
    joined.Join();
    if (!inputsRead) {
        WriteJsonReport(options.report, told);
        return kFailed;
    }
    // The held bytes are let go only now, with the inputs read and the conversion done, so an
    // error in writing them shows up here and turns the result into a failure.
    if (held && result != Result::kFailed) {
        try {
            held->Release();
        } catch (const platform::FileError& e) {
            Say(output.shown, ReasonOf(e));
            result = Result::kFailed;
        }
    }
    // The output's entry follows those of the inputs in the report.
    told.push_back(std::move(written));
    if (!WriteJsonReport(options.report, told, &counts)) {
        return kFailed;
    }
    return result == Result::kFailed ? kFailed : kSuccess;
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
        // Built only to find out whether the name is known and thrown away at once: an unknown
        // encoding is a usage error and is told of before any file is opened.
        platform::TextDecoder checkInput(encodings.input);
    } catch (const std::invalid_argument& e) {
        Say(Fill(Tr("input encoding: %s"), {e.what()}));
        return kUsage;
    }
    try {
        platform::TextEncoder checkOutput(encodings.output);
    } catch (const std::invalid_argument& e) {
        Say(Fill(Tr("output encoding: %s"), {e.what()}));
        return kUsage;
    }

    const Job job{*options.target, options.from,  encodings,
                  options.reading, options.quiet, options.joinBackups};
    // Several inputs with one output are merged even without an operation. ParseOptions() has made
    // sure that both ways into the merge come with the extended reading.
    if (options.Operates() || (options.output && options.inputs.size() > 1)) {
        return RunWorkbench(options, job);
    }
    const bool several = options.inputs.size() > 1 || options.outputDir;
    std::vector<cli::InputReport> told;
    if (!several) {
        const std::string input = options.inputs.empty() ? "-" : options.inputs.front();
        const Output output = OutputNamed(options.output.value_or("-"));
        cli::OutputGuard guard;
        const Result result = ConvertOne(input, output, guard, job, told.emplace_back());
        // A report that could not be written fails the run, even when the conversion succeeded or
        // gave only a notice.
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

    // Tried before the directory is made, so a batch with a mistyped input leaves nothing behind,
    // not even an empty directory.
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
    // Collected for all inputs before the first result is written: a result could otherwise
    // replace a file that is still waiting to be read.
    for (const std::string& input : options.inputs) {
        if (const std::optional<cli::FileId> id = cli::RegularFileId(cli::PathOf(input))) {
            guard.otherInputs.push_back(*id);
        }
    }
    bool failed = false;
    bool converted = false;
    for (const std::string& input : options.inputs) {
        // "lists/a.txt" into M3U becomes "lists/a.m3u", and with the output directory "out" only
        // the file name is kept, giving "out/a.m3u". Inputs of the same name from two directories
        // therefore meet at one path, which the guard is there to notice.
        fs::path output = cli::PathOf(input).replace_extension(
            "." + std::string(playlist::ExtensionOf(job.target)));
        if (options.outputDir) {
            output = cli::PathOf(*options.outputDir) / output.filename();
        }
        // A failed input does not stop the batch; the remaining ones are still converted and the
        // failure is remembered for the exit status.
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
    // Failure first, then success, and the notice only when no input was converted and none
    // failed.
    return failed ? kFailed : converted ? kSuccess : kNotice;
}

}  // namespace

int main(int argc, char** argv) {
    cli::PrepareStandardStreams();
    // Takes the user's locale before anything is translated or converted: the messages and the
    // default encodings depend on it.
    std::setlocale(LC_ALL, "");
    cli::UseMessageCatalogs();
    cli::CatchInterruptions();
    // getopt permutes its array, so it gets one of its own.
    std::vector<std::string> arguments = cli::Arguments(argc, argv);
    // The pointers lead into the strings above, so `arguments` must neither grow nor change from
    // here on. The null at the end is what an argument array carries by convention and is not
    // counted in the number given to Run().
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    // Remains the status when an exception ends the run.
    int status = kFailed;
    try {
        status = Run(static_cast<int>(arguments.size()), pointers.data());
    } catch (const platform::CancelledError&) {
        // Reported by the signal the process ends with.
    } catch (const std::exception& e) {
        Say(e.what());
    }
    // Asked even when Run() returned normally: an interrupted link check still writes its result,
    // and the program then ends by the signal all the same. Standard output is flushed first, as a
    // process killed by a signal does not flush its buffers.
    if (cli::CaughtSignal() != 0) {
        std::cout.flush();
        cli::DieOfCaughtSignal();
    }
    // Whatever went to standard output through its buffer (help, version,
    // groups) fails the run when it could not be written, as GNU tools do.
    errno = 0;
    // Both layers of buffering are emptied in turn, and ferror() adds a write that failed earlier,
    // after which the last flush may have nothing left to write and succeed. The status of the run
    // gives way to a failure found here.
    if (!std::cout.flush() || std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        Say(OwnName("standard output"),
            errno != 0 ? platform::SystemErrorText(errno) : std::string(Tr("write error")));
        return kFailed;
    }
    return status;
}
