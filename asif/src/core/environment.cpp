/*
 * Implements the script environment: calls across the script, plugin and built-in function tables,
 * variable scopes, file imports and saved strings. A call tries the tables in that order and takes
 * the first registration whose parameters bind. Clips returned by plugin or built-in functions are
 * given a chain depth and wrapped in the environment's frame cache. The destructor releases held
 * values and functions before closing plugin handles, and it detaches the environment's debug
 * sink.
 */
#include "core/environment.h"
#include "core/error.h"
#include "core/file_reading.h"
#include "core/files_read.h"
#include "filters/builtins.h"
#include "script/interpreter.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>

namespace asif {

// Built once, on first use, from every register group. Every environment shares it.
const FunctionTable& builtinFunctions()
{
    static const FunctionTable table = [] {
        FunctionTable t;
        registerScriptFunctions(t);
        registerEditFunctions(t);
        registerAudioFunctions(t);
        registerSourceFunctions(t);
        registerConvertFunctions(t);
        registerResizeFunctions(t);
        registerFieldMatchFunctions(t);
        registerDecimateFunctions(t);
        registerDeinterlaceFunctions(t);
        registerSceneFunctions(t);
        registerAdjustFunctions(t);
        return t;
    }();
    return table;
}

Environment::Environment()
{
    // The top level is the first current scope, and pushScope stacks function scopes above it.
    scopes_.push_back(&top_);
    globals_.vars["true"] = Value(true);
    globals_.vars["false"] = Value(false);
    globals_.vars["yes"] = Value(true);
    globals_.vars["no"] = Value(false);
}

Environment::~Environment()
{
    // Clips may belong to plugin code: release them before unloading it.
    pending_.clear();
    top_.vars.clear();
    globals_.vars.clear();
    scriptFunctions_ = FunctionTable();
    pluginFunctions_ = FunctionTable();
    // Runs only after every value and function that could hold plugin code has been released
    // above.
    for (void* h : pluginHandles_) dlclose(h);
    // Filters that outlive the environment print to the process-wide sink.
    debugChannel_->setSink(nullptr, nullptr);
}

namespace {

// A new clip made by a built-in or plugin function sits one level above its
// deepest clip argument, unless it set its own depth (a splice that took over
// the parts of spliced arguments).
void setChainDepth(std::string_view name, const ClipPtr& result, const std::vector<Argument>& args)
{
    // For example, clip arguments of depth 3 and 5 give a fresh result depth 6. A result that set
    // its own depth keeps it but is still checked against maxClipChainDepth.
    if (!result) return;
    int below = 0;
    for (const Argument& arg : args) {
        if (!arg.value.isClip() || !arg.value.asClip()) continue;
        // A clip argument that is the result itself, once cache wrappers are stripped, leaves the
        // depth untouched and skips the check.
        if (uncached(arg.value.asClip()) == uncached(result)) return; // handed back unchanged
        below = std::max(below, arg.value.asClip()->chainDepth());
    }
    if (result->chainDepth() == 0) result->setChainDepth(below + 1);
    if (result->chainDepth() > maxClipChainDepth)
        throw AsifError("Script error: \"" + echoed(name) + "\" would make a chain of more than " +
                        std::to_string(maxClipChainDepth) + " filters, too deep to fetch frames through");
}

// Notes every existing file an argument names: sources, overrides and the
// like are read by the function, or by its clip later.
void noteNamedFiles(const Value& value)
{
    // Strings nested in arrays are checked too, at any depth.
    if (value.isString()) noteIfNamesFile(value.asString());
    else if (value.isArray())
        for (const Value& item : value.asArray()) noteNamedFiles(item);
}

} // namespace

bool Environment::functionExists(std::string_view name) const
{
    return scriptFunctions_.exists(name) || pluginFunctions_.exists(name) || builtinFunctions().exists(name);
}

Value Environment::call(std::string_view name, const std::vector<Argument>& args, const Value* implicitLast)
{
    // The order is script functions, then plugins, then built-ins, so a script function hides a
    // built-in of the same name.
    const std::vector<FunctionDef>* tables[] = {scriptFunctions_.find(name), pluginFunctions_.find(name),
                                                builtinFunctions().find(name)};
    if (!tables[0] && !tables[1] && !tables[2])
        throw AsifError("Script error: there is no function named \"" + echoed(name) + "\"");
    // Files are noted before binding, even when the call then fails.
    for (const Argument& arg : args) noteNamedFiles(arg.value);

    auto tryAll = [&](const std::vector<Argument>& written, Value& result) {
        std::vector<Value> bound;
        for (int t = 0; t < 3; ++t) {
            if (!tables[t]) continue;
            for (const FunctionDef& def : *tables[t]) {
                if (!bindArguments(def.params, written, bound)) continue;
                result = def.call(Args(&def.params, std::move(bound), def.name), *this);
                // Results of script functions are neither depth-checked nor cached here.
                if (t > 0 && result.isClip()) {
                    setChainDepth(name, result.asClip(), written);
                    result = Value(cached(result.asClip(), frameCache_));
                }
                return true;
            }
        }
        return false;
    };

    Value result;
    if (tryAll(args, result)) return result;
    // The retry puts the implicit clip first and the written arguments after it, in their order.
    if (implicitLast && implicitLast->isClip()) {
        std::vector<Argument> withLast;
        withLast.reserve(args.size() + 1);
        withLast.push_back(Argument{"", *implicitLast});
        withLast.insert(withLast.end(), args.begin(), args.end());
        if (tryAll(withLast, result)) return result;
    }
    // A named argument that no registration knows is the likelier fault.
    for (const Argument& arg : args) {
        if (arg.name.empty()) continue;
        bool known = false;
        for (const auto* table : tables) {
            if (!table) continue;
            for (const FunctionDef& def : *table)
                for (const Parameter& p : def.params) known = known || (p.optional && equalsNoCase(p.name, arg.name));
        }
        if (!known)
            throw AsifError("Script error: " + echoed(name) + " does not have a named argument \"" + echoed(arg.name) +
                            "\"");
    }
    // Reached when every named argument is known but no registration binds the arguments.
    throw AsifError("Script error: Invalid arguments to function \"" + echoed(name) + "\"");
}

void Environment::defineScriptFunction(std::string_view name, std::vector<Parameter> params, NativeFunction body)
{
    // Replaces any earlier definition of the name, whereas addPluginFunction adds another overload
    // beside existing ones.
    scriptFunctions_.replace(name, std::move(params), std::move(body));
}

void Environment::addPluginFunction(std::string_view name, std::string_view params, NativeFunction fn)
{
    pluginFunctions_.add(name, params, std::move(fn));
}

Value Environment::eval(std::string_view text, const std::string& unit) { return runScript(*this, text, unit); }

Value Environment::importFile(const std::string& path)
{
    const std::string text = readWholeFile(path, "Import: couldn't open \"" + path + "\"");
    // Imports that import again hold every text at once: bound their sum, so
    // that a large file importing itself fails instead of exhausting memory.
    constexpr size_t maxNestedImportBytes = size_t(256) << 20;
    // The bytes of the imports now running on this thread. For example, a 200 MiB file importing
    // itself reaches 400 MiB at the second level and fails there.
    static thread_local size_t nestedImportBytes = 0;
    if (nestedImportBytes + text.size() > maxNestedImportBytes)
        throw AsifError("Import: couldn't open \"" + path + "\": the scripts imported within one another exceed " +
                        std::to_string(maxNestedImportBytes >> 20) + " MiB");
    struct Held {
        size_t bytes;
        // Adds on construction and subtracts on destruction, so the count drops again when the
        // script throws.
        Held(size_t b) : bytes(b) { nestedImportBytes += bytes; }
        ~Held() { nestedImportBytes -= bytes; }
    } held{text.size()};

    namespace fs = std::filesystem;
    std::error_code ec;
    // Errors are ignored: when the folder can't be found or entered, the script runs in the
    // current directory.
    fs::path previous = fs::current_path(ec);
    fs::path folder = fs::absolute(fs::path(path), ec).parent_path();
    if (!folder.empty()) fs::current_path(folder, ec);
    // Restores the previous directory even when the script throws. It is declared after held, so
    // it is destroyed first.
    struct Restore {
        fs::path dir;
        ~Restore()
        {
            std::error_code e;
            if (!dir.empty()) fs::current_path(dir, e);
        }
    } restore{previous};
    return runScript(*this, text, path);
}

const Value* Environment::findVariable(std::string_view name) const
{
    // Case-insensitive. Only the current scope and the globals are searched, not the scopes of
    // callers.
    std::string key = toLower(name);
    const Scope& current = *scopes_.back();
    if (auto it = current.vars.find(key); it != current.vars.end()) return &it->second;
    if (auto it = globals_.vars.find(key); it != globals_.vars.end()) return &it->second;
    return nullptr;
}

// Always writes the top-level scope, even while a function scope is current.
void Environment::setVar(std::string_view name, Value v) { top_.vars[toLower(name)] = std::move(v); }

void Environment::setGlobalVar(std::string_view name, Value v) { globals_.vars[toLower(name)] = std::move(v); }

const char* Environment::saveString(std::string s)
{
    // A deque keeps earlier strings in place as new ones are added, so every returned pointer
    // stays valid until the environment is destroyed.
    savedStrings_.push_back(std::move(s));
    return savedStrings_.back().c_str();
}

} // namespace asif
