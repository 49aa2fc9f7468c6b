/* A plugin that adds PluginAnswer() = 42 and PluginTwice(int) = 2 * int. */
#include <asif/asif.h>

/* Takes no arguments and ignores them all. */
static void answer(AVSValueStruct* result, const AVSValueStruct* args, int32_t count, void* user)
{
    (void)args; (void)count; (void)user;
    result->AVSType = ASIF_TYPE_INT;
    result->IntVal = 42;
}

static void twice(AVSValueStruct* result, const AVSValueStruct* args, int32_t count, void* user)
{
    (void)count; (void)user;
    result->AVSType = ASIF_TYPE_INT;
    /* Relies on the "i" signature registered below to guarantee one int argument. */
    result->IntVal = 2 * args[0].IntVal;
}

__attribute__((visibility("default"))) int32_t asif_plugin_init(AsifPluginHost* host)
{
    /* Returns nonzero only if both registrations succeed; "&&" skips the second after a failure. */
    return host->add_function(host->context, "PluginAnswer", "", answer, 0) &&
           host->add_function(host->context, "PluginTwice", "i", twice, 0);
}
