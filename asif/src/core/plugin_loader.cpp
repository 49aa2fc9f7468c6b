// LoadPlugin: a shared object's asif_plugin_init adds its functions to the
// environment through the plugin host, whose calls cross the C interface.
#include "capi/handles.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/files_read.h"

#include <dlfcn.h>
#include <filesystem>

namespace asif {

namespace {

// Converts a plugin's result struct to a Value; an unknown type, a null clip handle or a null
// string gives an undefined Value.
Value fromStruct(const AVSValueStruct& v)
{
    switch (v.AVSType) {
    case ASIF_TYPE_CLIP: return v.ClipVal ? Value(v.ClipVal->clip) : Value();
    case ASIF_TYPE_BOOL: return Value(v.BoolVal != 0);
    case ASIF_TYPE_INT: return Value(int(v.IntVal));
    case ASIF_TYPE_FLOAT: return Value(v.FloatVal);
    case ASIF_TYPE_STRING: return v.StringVal ? Value(std::string(v.StringVal)) : Value();
    default: return Value();
    }
}

struct PluginFunction {
    AsifPluginFunction fn;
    void* userData;
};

// Registration callback handed to plugins through the host: returns 1 once the function is added,
// and 0 for a null name, parameter string or function, or when the environment throws.
int32_t addPluginFunction(void* context, const char* name, const char* params, AsifPluginFunction fn, void* userData)
{
    if (!name || !params || !fn) return 0;
    auto* env = static_cast<Environment*>(context);
    PluginFunction pf{fn, userData};
    try {
        env->addPluginFunction(name, params, [pf, fname = std::string(name)](const Args& args, Environment&) {
            // Sized once before the loop so no element moves: the structs point into clips and
            // strings, which must stay alive until fn returns.
            std::vector<AVSValueStruct> in(args.size());
            std::vector<AsifClip> clips(args.size());
            std::vector<std::string> strings(args.size());
            for (size_t i = 0; i < args.size(); ++i) {
                AVSValueStruct& s = in[i];
                // Zeroed first, so an undefined or array argument reaches the plugin with no type
                // or payload set.
                s = AVSValueStruct{};
                const Value& v = args[i];
                if (v.isClip()) {
                    clips[i].clip = v.asClip();
                    s.AVSType = ASIF_TYPE_CLIP;
                    s.ClipVal = &clips[i];
                } else if (v.isBool()) {
                    s.AVSType = ASIF_TYPE_BOOL;
                    s.BoolVal = v.asBool();
                } else if (v.isInt()) {
                    s.AVSType = ASIF_TYPE_INT;
                    s.IntVal = v.asInt();
                } else if (v.isFloat()) {
                    s.AVSType = ASIF_TYPE_FLOAT;
                    s.FloatVal = v.asFloat();
                } else if (v.isString()) {
                    strings[i] = v.asString();
                    s.AVSType = ASIF_TYPE_STRING;
                    s.StringVal = strings[i].c_str();
                }
            }
            AVSValueStruct out{};
            pf.fn(&out, in.data(), int32_t(in.size()), pf.userData);
            // A plugin signals failure through Errors, with StringVal as the message when it is
            // set.
            if (out.Errors) throw AsifError(out.StringVal ? out.StringVal : (fname + ": failed"));
            Value result = fromStruct(out);
            // fromStruct has already copied the clip out, so the handle can be freed here.
            if (out.AVSType == ASIF_TYPE_CLIP) delete out.ClipVal; // the plugin handed it over
            return result;
        });
    } catch (const std::exception&) {
        return 0; // malformed parameter string
    }
    return 1;
}

} // namespace

void Environment::loadPlugin(const std::string& path)
{
    std::error_code ec;
    // The error_code overload keeps a filesystem failure from throwing its own exception; a
    // missing path or a directory gives the LoadPlugin error instead.
    if (!std::filesystem::is_regular_file(path, ec)) throw AsifError("LoadPlugin: unable to load \"" + path + "\"");
    noteFileRead(path);
    // RTLD_NOW resolves every symbol at once, so an unresolved dependency fails here rather than
    // partway through a script.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto init = handle ? reinterpret_cast<AsifPluginInit>(dlsym(handle, "asif_plugin_init")) : nullptr;
    if (!init) {
        // Not one of ours (for instance a Windows plugin named in a classic
        // loading prologue): its functions are built in.
        if (handle) dlclose(handle);
        debugOutput()("LoadPlugin: \"" + path + "\" is not an asif plugin; its functions are built in");
        return;
    }
    // The host carries this environment as the context that addPluginFunction casts back.
    AsifPluginHost host{ASIF_PLUGIN_HOST_VERSION, this, &asif::addPluginFunction};
    if (!init(&host)) {
        dlclose(handle);
        throw AsifError("LoadPlugin: unable to load \"" + path + "\"");
    }
    // The handle stays open so the function pointers the plugin registered stay valid.
    pluginHandles_.push_back(handle);
}

} // namespace asif
