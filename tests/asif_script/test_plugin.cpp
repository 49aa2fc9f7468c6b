// A minimal plugin: PluginTwice(int value [, int offset]) and PluginRefuse().
#include <asif/asif.h>

namespace {

void twice(AVSValueStruct* result, const AVSValueStruct* args, int32_t count, void*)
{
    // The offset is used only when a second argument was passed and is an int; otherwise it is 0.
    int32_t offset = count > 1 && args[1].AVSType == ASIF_TYPE_INT ? args[1].IntVal : 0;
    result->AVSType = ASIF_TYPE_INT;
    result->IntVal = args[0].IntVal * 2 + offset;
}

void refuse(AVSValueStruct* result, const AVSValueStruct*, int32_t, void*)
{
    // The error flag with a string result makes the host report the string as the call's error.
    result->Errors = 1;
    result->AVSType = ASIF_TYPE_STRING;
    result->StringVal = "PluginRefuse: refused";
}

} // namespace

// Returns 0 on a null host or a host of another version. The && stops after the first failed
// registration, and "i[offset]i" is one int plus an optional named int.
extern "C" __attribute__((visibility("default"))) int32_t asif_plugin_init(AsifPluginHost* host)
{
    if (!host || host->version != ASIF_PLUGIN_HOST_VERSION) return 0;
    return host->add_function(host->context, "PluginTwice", "i[offset]i", twice, nullptr) &&
           host->add_function(host->context, "PluginRefuse", "", refuse, nullptr);
}
