// velto-cli collect: headless metric collection with the collector's jobs,
// one project per video.
#include "commands.h"

#include "common/file_replacement.h"
#include "common/filter_list.h"
#include "common/ini.h"
#include "common/source_clip.h"
#include "common/vshared.h"
#include "harv/core/collector_paths.h"
#include "harv/core/debug_log.h"
#include "harv/core/field_matching_plugins.h"
#include "harv/core/hex_settings.h"
#include "harv/core/harv_task_list.h"
#include "harv/core/internal_plugins.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* usageText =
    "usage: velto-cli collect VIDEO... [-o PROJECT] [--plugins NAME[=SETTINGS],...] [--order tff|bff|source]\n"
    "                         [--jobs N] [--plugin-dir DIR]\n"
    "  -o PROJECT      project file of a single video (default: the video's path with \".vpj\" appended)\n"
    "  --plugins LIST  plugins in chain order, each with its settings text (default: Telecide,Decimate);\n"
    "                  e.g. Cutter=0,99,Telecide,Decimate or TFM,TDecimate\n"
    "  --order O       field order given to the field matchers: tff, bff, or source (as the video's\n"
    "                  stream says, top field first when it does not say); overrides the order in\n"
    "                  settings texts. Without it, field matchers named without settings take the\n"
    "                  source's order (TFM also keeps the field of that order)\n"
    "  --jobs N        jobs run at once (default: the collector's MaxJobs setting, else the number of cores)\n"
    "  --plugin-dir D  the script engine's plugin folder (default: the collector's PluginDir setting)\n";

// The signal handler only stores to this atomic flag, and the wait loop in collectCommand polls it
// to cancel the collection.
std::atomic<bool> interrupted{false};

// C linkage gives std::signal a handler with the calling convention it expects.
extern "C" void onInterrupt(int) { interrupted = true; }

struct Options {
    std::vector<std::string> videos;
    std::string output;
    std::string plugins = "Telecide,Decimate";
    std::string order; // tff, bff, source, or empty: source for field matchers given without settings
    int jobs = 0;
    std::string pluginDir;
    // Tells an explicitly given empty folder apart from an absent option, so that --plugin-dir ""
    // is not replaced by the collector's PluginDir setting.
    bool pluginDirGiven = false;
};

std::string lower(std::string s)
{
    // The cast to unsigned char keeps std::tolower defined for chars with negative values.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The registered kind a segment names ("Telecide" or "Telecide=..."), or none.
const THarvPluginClass* kindOf(const std::string& segment)
{
    // The name is the text before the first '=', or the whole segment when there is none, and it
    // is compared case-insensitively, so "telecide=..." finds Telecide.
    const std::string name = lower(segment.substr(0, segment.find('=')));
    for (const THarvPluginClass* cls : PluginClasses())
        if (lower(cls->GetName()) == name) return cls;
    return nullptr;
}

// Splits the plugin list at the commas that start a new plugin, so that
// settings texts may hold commas themselves ("Cutter=0,99,Telecide").
void parsePlugins(const std::string& list, std::string& settings, std::string& filterOrder)
{
    std::vector<std::pair<const THarvPluginClass*, std::string>> entries;
    bool lastHasSettings = false;
    size_t start = 0;
    // Using <= examines the empty segment after a trailing comma as well. "Telecide," fails as an
    // unknown plugin "", while "Cutter=0,99," only appends a comma to Cutter's text.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        const std::string segment = list.substr(start, comma - start);
        start = comma + 1;
        // A segment that names a registered kind always starts a new plugin. In
        // "Cutter=0,99,Telecide", Cutter gets "0", then "99" is appended to it, and "Telecide"
        // starts a new entry.
        if (const THarvPluginClass* cls = kindOf(segment)) {
            for (const auto& e : entries)
                if (e.first == cls) throw std::invalid_argument("plugin " + cls->GetName() + " named twice");
            const size_t eq = segment.find('=');
            lastHasSettings = eq != std::string::npos;
            entries.emplace_back(cls, lastHasSettings ? segment.substr(eq + 1) : std::string());
        } else if (lastHasSettings && segment.find('=') == std::string::npos) {
            entries.back().second += "," + segment;
        } else {
            throw std::invalid_argument("unknown plugin \"" + vshared::echo(segment.substr(0, segment.find('='))) + "\"");
        }
    }
    for (const auto& [cls, text] : entries) {
        // Bad settings are refused now, before any job is made.
        try {
            cls->Create(text, true);
        } catch (const std::runtime_error& e) {
            // Turning the runtime error into invalid_argument makes collectCommand print it with
            // the usage text and exit with 2.
            throw std::invalid_argument(std::string(e.what()) + " in the settings of " + cls->GetName() + ": \"" +
                                        vshared::echo(text) + "\"");
        }
        // The names are written in the registered spelling. For the default list this gives
        // "Telecide=\r\nDecimate=\r\n" and a filter order of "Telecide,Decimate".
        settings += cls->GetName() + "=" + text + "\r\n";
        filterOrder += (filterOrder.empty() ? "" : ",") + cls->GetName();
    }
}

std::string clockText(uint32_t milliseconds)
{
    const uint32_t seconds = milliseconds / 1000;
    char text[32];
    // Hours are not wrapped. For example, 3723456 ms is 3723 s, which prints as "01:02:03".
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

// Reports on standard error: one line when a job starts, its progress, and how it ended.
class ConsoleHost : public THarvTaskListHost {
public:
    // Counts the jobs reported as failed through TaskEnded. collectCommand adds this count to its
    // own setup failures to choose the exit code.
    int Failures = 0;

    void CreateProgress(int id, const std::string& type, const std::string& input, const std::string& output, int frames) override
    {
        // The frame count is kept per job id, so that UpdateProgress can print the total beside
        // the current frame.
        FFrames[id] = frames;
        FTypes[id] = type;
        std::fprintf(stderr, "[job %d] %s: %s -> %s (%d frames)\n", id, type.c_str(), input.c_str(), output.c_str(), frames);
    }
    void UpdateProgress(int id, const THarvProgressUpdate& r) override
    {
        std::fprintf(stderr, "[job %d] frame %d/%d, elapsed %s, remaining %s\n", id, r.CurrentFrame, FFrames[id],
                     clockText(r.ElapsedTime).c_str(), clockText(r.RemainingTime).c_str());
    }
    void TaskEnded(const THarvTask& task, bool success, const std::string& message) override
    {
        if (success) {
            std::fprintf(stderr, "[job %d] done: %s\n", task.TaskId(), task.OutputFile().c_str());
            return;
        }
        ++Failures;
        // The message is remembered so that ShowError does not print the same failure a second
        // time.
        FReported.insert(message);
        std::fprintf(stderr, "[job %d] failed: %s: %s\n", task.TaskId(), task.InputFile().c_str(),
                     oneLine(vshared::errorMessage(message)).c_str());
    }
    void ShowError(const std::string& message) override
    {
        // Failures of single jobs were told when they ended; anything else is told here.
        size_t start = 0;
        // The message is split at CRLF. Each line is printed unless it is empty or is contained in
        // a message that TaskEnded already reported.
        while (start < message.size()) {
            size_t end = message.find("\r\n", start);
            if (end == std::string::npos) end = message.size();
            const std::string line = message.substr(start, end - start);
            // At the last line, end equals the size, so start moves past the end and the loop
            // stops.
            start = end + 2;
            bool known = std::any_of(FReported.begin(), FReported.end(),
                                     [&](const std::string& m) { return m.find(line) != std::string::npos; });
            if (!line.empty() && !known)
                std::fprintf(stderr, "velto-cli collect: %s\n", vshared::errorMessage(line).c_str());
        }
    }

private:
    static std::string oneLine(std::string text)
    {
        // Each CRLF becomes a space, so a multi-line error stays on the job's single report line.
        for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, " ");
        return text;
    }
    std::map<int, int> FFrames;
    std::map<int, std::string> FTypes;
    std::set<std::string> FReported;
};

// The video's field order as its stream reports it: 1 top field first (also
// when the stream does not say), 0 bottom field first. A video that can't be
// opened is left to its job to report.
uint8_t sourceOrder(const std::string& pluginDir, const std::string& video)
{
    try {
        TAsifScriptEnvironment env;
        IAsifClipPtr clip = InvokeSourceFunction(env, pluginDir, video);
        // Only a set IT_BFF flag gives bottom field first (0). Streams that mark top field first
        // or mark nothing both give 1.
        return (clip->GetVideoInfo().image_type & IT_BFF) ? 0 : 1;
    } catch (const std::exception&) {
        return 1;
    }
}

// The field orders of all videos, opened up to `jobs` at once.
std::vector<uint8_t> sourceOrders(const std::string& pluginDir, const std::vector<std::string>& videos, int jobs)
{
    // Every entry starts as 1, the top field first that sourceOrder also returns on failure.
    std::vector<uint8_t> orders(videos.size(), 1);
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Each worker takes the next index from the atomic counter, so each video is opened once.
        // Workers write distinct elements, so no lock is needed.
        for (size_t i; (i = next++) < videos.size();) orders[i] = sourceOrder(pluginDir, videos[i]);
    };
    std::vector<std::thread> threads;
    // This starts min(jobs, videos) - 1 extra threads, and the calling thread works as well. With
    // jobs 4 and 2 videos, one thread is started; with 1 job, none.
    for (int t = 1; t < std::min<int>(jobs, int(videos.size())); ++t) threads.emplace_back(work);
    work();
    // Joining before the return makes every order final by the time the vector is read.
    for (std::thread& t : threads) t.join();
    return orders;
}

// The settings lines with the collector's saved defaults filled in and the
// field order set: in every field matcher when `always`, else in those that
// have no settings text. TFM without settings text also keeps the field of
// that order (field = -1), so that its p, c and n are the project's matches.
std::string withOrder(const std::string& settings, const vshared::IniFile& ini, uint8_t order, bool always)
{
    std::string result;
    size_t start = 0;
    while (start < settings.size()) {
        // Each line built by parsePlugins ends in "\r\n", and the loop relies on this to find
        // every line's end.
        size_t end = settings.find("\r\n", start);
        std::string line = settings.substr(start, end - start);
        start = end + 2;
        const size_t eq = line.find('=');
        const std::string name = line.substr(0, eq);
        std::string text = line.substr(eq + 1);
        // An empty text is taken from the DEFAULTS section under the plugin's name. When no
        // default is saved, it stays empty.
        if (text.empty()) text = ini.readString("DEFAULTS", name, "");
        line = name + "=" + text;
        // At this point text is empty only when neither the list nor the saved defaults gave
        // settings. The plugin is built from its text, and its settings are written back with the
        // new order.
        if (name == TTelecide::GetName() && (always || text.empty())) {
            TTelecide plugin(text, true);
            plugin.Settings.order = order;
            line = name + "=" + plugin.GetSettings();
        } else if ((name == TTFM::GetName() || name == TTFMAndTelecide::GetName()) && (always || text.empty())) {
            // TFM settings are a record held as hex text. When there is no text, a default record
            // is used with field set to -1.
            TTFMSettings record;
            if (text.empty()) record.field = -1;
            else harv::HexToRecord(text, record);
            record.order = order;
            line = name + "=" + harv::RecordToHex(record);
        }
        result += line + "\r\n";
    }
    return result;
}

Options parseOptions(const std::vector<std::string>& args)
{
    Options o;
    // The lambda steps i past the option's value, and throws when the option is the last argument.
    auto value = [&](size_t& i) -> const std::string& {
        if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
        return args[++i];
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-o") o.output = value(i);
        else if (a == "--plugins") o.plugins = value(i);
        else if (a == "--order") {
            // The value is lowercased, so "TFF" and "Source" are accepted.
            o.order = lower(value(i));
            if (o.order != "tff" && o.order != "bff" && o.order != "source")
                throw std::invalid_argument("--order takes tff, bff or source");
        } else if (a == "--plugin-dir") o.pluginDir = value(i), o.pluginDirGiven = true;
        else if (a == "--jobs") {
            const std::string& n = value(i);
            // Only digit strings of one to four characters whose value is at least 1 pass, so "0"
            // and "10000" are refused.
            if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) < 1 || n.size() > 4)
                throw std::invalid_argument("--jobs needs a number of 1 or more");
            o.jobs = std::stoi(n);
        } else if (a.size() > 1 && a[0] == '-') throw std::invalid_argument("unknown option " + vshared::echo(a));
        else o.videos.push_back(a);
    }
    if (o.videos.empty()) throw std::invalid_argument("no video given");
    // -o names one project file, so several videos would all write to it.
    if (!o.output.empty() && o.videos.size() > 1) throw std::invalid_argument("-o applies to a single video");
    return o;
}

std::string projectPathOf(const Options& options, const std::string& video)
{
    // For example, the video "clip.mkv" gets the project "clip.mkv.vpj".
    return options.output.empty() ? video + ".vpj" : options.output;
}

// No job may write over an input, and no two jobs over one project: a video
// named twice (in any spelling or through links) is refused.
void checkFiles(const Options& options)
{
    const std::vector<std::string>& videos = options.videos;
    for (size_t i = 0; i < videos.size(); ++i) {
        // Each pair of videos is compared once. sameFile catches paths that differ in spelling but
        // lead to the same file.
        for (size_t k = i + 1; k < videos.size(); ++k)
            if (videos[i] == videos[k] || vshared::sameFile(videos[i], videos[k]))
                throw std::invalid_argument("the video \"" + videos[i] + "\" is given twice" +
                                            (videos[i] == videos[k] ? std::string() : " (also as \"" + videos[k] + "\")"));
        const std::string project = projectPathOf(options, videos[i]);
        // Found out now rather than after the whole collection.
        std::error_code error;
        // The error_code overloads do not throw; a failed check counts as false.
        if (std::filesystem::is_directory(project, error))
            throw std::invalid_argument("the project \"" + project + "\" is a folder");
        const std::filesystem::path folder = std::filesystem::path(project).parent_path();
        // An empty parent means a bare file name in the current folder, so there is nothing to
        // check.
        if (!folder.empty() && !std::filesystem::is_directory(folder, error))
            throw std::invalid_argument("the folder of the project \"" + project + "\" does not exist");
        for (const std::string& input : videos) {
            if (project == input || vshared::sameFile(project, input))
                throw std::invalid_argument("the project \"" + project + "\" would overwrite the input \"" + input + "\"");
            // keepPreviousProject writes this backup before the job runs, so it must not land on
            // an input either.
            if (vshared::sameFile(project + ".bak", input))
                throw std::invalid_argument("the backup \"" + project + ".bak\" would overwrite the input \"" + input +
                                            "\"");
        }
    }
}

// A project collected before (perhaps guided and edited since) is kept as
// "<project>.bak", as the editor keeps its backup, before a job replaces it.
void keepPreviousProject(const std::string& project)
{
    std::error_code error;
    // When no project exists yet, there is nothing to keep.
    if (!std::filesystem::exists(project, error)) return;
    const std::string backup = project + ".bak";
    try {
        std::ifstream in(project, std::ios::binary);
        // The whole project is read into memory and then written as the backup.
        std::string bytes(size_t(std::filesystem::file_size(project)), '\0');
        if (!in || !in.read(bytes.data(), std::streamsize(bytes.size())))
            throw std::runtime_error("Cannot read file \"" + project + "\".");
        vshared::FileReplacement replacement(backup);
        replacement.write(bytes);
        // commit returns a nonzero code on failure, and that code is shown through strerror.
        if (const int failure = replacement.commit())
            throw std::runtime_error("Cannot create file \"" + backup + "\". " + std::strerror(failure));
    } catch (const std::exception& e) {
        // The wrapped error reaches the per-video catch in collectCommand. That video is skipped
        // and its project is left untouched.
        throw std::runtime_error("the project \"" + project + "\" is not replaced, as it cannot be kept as \"" +
                                 backup + "\": " + vshared::errorMessage(e));
    }
}

} // namespace

const char* const collectUsage = usageText;

int collectCommand(const std::vector<std::string>& args)
{
    // Plugins are registered before the arguments are parsed, because kindOf looks names up in
    // PluginClasses.
    RegisterInternalPlugins();
    Options options;
    std::string settings, filterOrder;
    try {
        options = parseOptions(args);
        parsePlugins(options.plugins, settings, filterOrder);
        checkFiles(options);
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "velto-cli collect: %s\n\n%s", e.what(), usageText);
        // Argument and file errors exit with 2 before any settings are read or any job is made.
        return 2;
    }

    // The collector's own settings, read only: plugin folder, job limit and plugin defaults.
    vshared::IniFile ini;
    try {
        ini = vshared::IniFile::load(CollectorConfigPath(".ini"));
        // A settings file whose Harv8 Version is not 22 is dropped entirely, so all of its values
        // fall back to their defaults.
        if (ini.readInteger("Harv8", "Version", -1) != 22) ini = vshared::IniFile();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velto-cli collect: settings not read: %s\n", e.what());
    }
    if (!options.pluginDirGiven) options.pluginDir = ini.readString("Harv8", "PluginDir", "");
    // The trailing slash lets file names be appended to the folder directly.
    if (!options.pluginDir.empty() && options.pluginDir.back() != '/') options.pluginDir += '/';
    int jobs = options.jobs;
    if (jobs <= 0) jobs = ini.readInteger("Harv8", "MaxJobs", 0);
    // Precedence is --jobs, then MaxJobs, then the core count. The max with 1 covers
    // hardware_concurrency returning 0.
    if (jobs <= 0) jobs = int(std::max(1u, std::thread::hardware_concurrency()));

    try {
        // A filter list that cannot be loaded is reported, and the collection goes on without it.
        LoadFilterList(ProgramDirectory() + "filterlist.txt");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velto-cli collect: %s\n", e.what());
    }
    DebugLog::Install();

    ConsoleHost host;
    THarvTaskList list(options.pluginDir, &ini, &host);
    list.SetMaxThreads(jobs);
    list.SetSavedBy(CollectorCaption);
    list.SetDefaultPriority(3); // normal: an idle worker would only run on otherwise idle cores
    int failures = 0;
    // An explicit "source" and an absent --order both read each video's order. Only tff and bff
    // skip opening the videos.
    const bool ordersFromSources = options.order == "source" || options.order.empty();
    const std::vector<uint8_t> sourceOrdered =
        ordersFromSources ? sourceOrders(options.pluginDir, options.videos, jobs) : std::vector<uint8_t>();
    for (size_t v = 0; v < options.videos.size(); ++v) {
        const std::string& video = options.videos[v];
        const std::string output = projectPathOf(options, video);
        try {
            const uint8_t order = ordersFromSources ? sourceOrdered[v] : options.order == "tff" ? 1 : 0;
            keepPreviousProject(output);
            // The order is forced into every field matcher when --order was given in any form.
            // Without --order, only matchers that have no settings text get it.
            list.AddTask(video, output, withOrder(settings, ini, order, !options.order.empty()), filterOrder);
        } catch (const std::exception& e) {
            // A video that fails here is counted and skipped, and the remaining videos are still
            // queued.
            ++failures;
            std::fprintf(stderr, "[%s] failed: %s\n", video.c_str(), vshared::errorMessage(e).c_str());
        }
    }

    // The handlers are installed only for the run; the earlier handlers are restored once every
    // thread has ended.
    auto previousInt = std::signal(SIGINT, onInterrupt);
    auto previousTerm = std::signal(SIGTERM, onInterrupt);
    try {
        list.Start();
    } catch (const std::exception& e) {
        // A failed start is reported through the host, like any other error that is not tied to a
        // job.
        host.ShowError(e.what());
    }
    bool cancelled = false;
    // The loop wakes at least every 200 ms to check for an interrupt, cancels only once, and
    // passes queued events to the host callbacks.
    while (list.RunningThreads() > 0) {
        if (interrupted && !cancelled) {
            std::fprintf(stderr, "velto-cli collect: cancelling\n");
            list.CancelCollection();
            cancelled = true;
        }
        list.WaitForEvents(200);
        list.ProcessEvents();
    }
    // Draining once more after the last thread ends lets events queued at its end still reach the
    // host.
    list.ProcessEvents();
    std::signal(SIGINT, previousInt);
    std::signal(SIGTERM, previousTerm);

    failures += host.Failures;
    // A SIGINT or SIGTERM gives 130 whatever the failures; otherwise any failure in setup or in a
    // job gives 1.
    if (interrupted) return 130;
    return failures ? 1 : 0;
}
