/*
 * Fills a plugin-kind list with the nine built-in kinds, in the order they are registered below.
 */
#include "harv/core/internal_plugins.h"
#include "harv/core/decimation_plugins.h"
#include "harv/core/field_matching_plugins.h"
#include "harv/core/source_shaping_plugins.h"

void RegisterInternalPlugins(THarvPluginClassDynArray& list)
{
    // A list that already holds kinds is left as it is, so a second call adds no duplicates.
    if (!list.empty()) return;
    RegisterPlugin(PluginClassOf<TCutter>(), list);
    RegisterPlugin(PluginClassOf<TCrop>(), list);
    RegisterPlugin(PluginClassOf<TTelecide>(), list);
    RegisterPlugin(PluginClassOf<TTFM>(), list);
    RegisterPlugin(PluginClassOf<TTFMAndTelecide>(), list);
    RegisterPlugin(PluginClassOf<TSCXvid>(), list);
    RegisterPlugin(PluginClassOf<TDecimate>(), list);
    RegisterPlugin(PluginClassOf<TTDecimate>(), list);
    RegisterPlugin(PluginClassOf<TResize>(), list);
}
