#pragma once
#include "core/debug_output.h"
#include "core/frame_cache.h"
#include "core/function_table.h"
#include "core/instruction_set.h"
#include "core/value.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace asif {

// Variables of one script level or function call.
struct Scope {
    std::map<std::string, Value, std::less<>> vars; // lower-case names
};

// A script environment: functions, variables, the pending call of the C
// interface, and the plugins it loaded. Used by one thread at a time.
class Environment {
public:
    Environment();
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // Calls a function by name. When no registration matches and implicitLast
    // is a clip, the call is retried with it as the first argument.
    Value call(std::string_view name, const std::vector<Argument>& args, const Value* implicitLast = nullptr);
    bool functionExists(std::string_view name) const;

    // Script functions defined by the interpreter replace earlier ones and
    // take precedence over built-ins.
    void defineScriptFunction(std::string_view name, std::vector<Parameter> params, NativeFunction body);
    // Functions added by a loaded plugin.
    void addPluginFunction(std::string_view name, std::string_view params, NativeFunction fn);

    // Runs script text in the current scope; unit names error locations.
    Value eval(std::string_view text, const std::string& unit);
    // Reads and runs a script file in the current scope, with the working
    // directory set to the file's folder while it runs.
    Value importFile(const std::string& path);
    void loadPlugin(const std::string& path);

    // Variables: the current scope (top level outside functions) and globals.
    Scope& currentScope() { return *scopes_.back(); }
    Scope& topScope() { return top_; }
    Scope& globals() { return globals_; }
    void pushScope(Scope& scope) { scopes_.push_back(&scope); }
    void popScope() { scopes_.pop_back(); }
    const Value* findVariable(std::string_view name) const; // current scope, then globals
    void setVar(std::string_view name, Value v);            // top-level local
    void setGlobalVar(std::string_view name, Value v);

    // The pending call of the C interface.
    std::vector<Argument>& pendingArgs() { return pending_; }

    // Keeps a string alive as long as the environment.
    const char* saveString(std::string s);

    // Filters built here print their debug lines through this; they go to
    // the environment's own sink, else to the process-wide one.
    DebugOutput debugOutput() const { return DebugOutput(debugChannel_); }
    void setDebugSink(AsifDebugSink sink, void* context) { debugChannel_->setSink(sink, context); }

    // The vector instructions the kernels of filters built here may use: the
    // machine's, lowered to the cap. Tests cap it to compare every level with
    // the plain kernels on one machine; filters built earlier keep theirs.
    InstructionSet instructionSet() const { return std::min(machineInstructionSet(), instructionCap_); }
    void capInstructionSet(InstructionSet highest) { instructionCap_ = highest; }

    // Frames kept for the clips built here, under one memory budget.
    const std::shared_ptr<FrameCache>& frameCache() const { return frameCache_; }

private:

    FunctionTable scriptFunctions_;
    FunctionTable pluginFunctions_;
    Scope top_;
    Scope globals_;
    std::vector<Scope*> scopes_;
    std::vector<Argument> pending_;
    std::deque<std::string> savedStrings_;
    std::vector<void*> pluginHandles_;
    std::shared_ptr<DebugChannel> debugChannel_ = std::make_shared<DebugChannel>();
    std::shared_ptr<FrameCache> frameCache_ = std::make_shared<FrameCache>();
    InstructionSet instructionCap_ = InstructionSet::AVX2;
};

// The table of every built-in function (filled once).
const FunctionTable& builtinFunctions();

// Puts a clip's frames in `cache` unless the clip is cached already; the
// cached clip keeps the clip's chain depth.
ClipPtr cached(ClipPtr clip, std::shared_ptr<FrameCache> cache);
// The clip behind a frame cache (the clip itself when it has none).
ClipPtr uncached(const ClipPtr& clip);

// The deepest chain of clips a script may build: frame requests recurse
// through every clip of a chain and must fit the stack of any thread.
constexpr int maxClipChainDepth = 1000;

} // namespace asif
