#pragma once
// The plugin list ("filterlist.txt"): which plugin or script file provides
// which script function, on-demand loading, and the loading prologue of
// generated scripts.
#include "common/asif_binding.h"

#include <string>
#include <vector>

enum TFilterType { ftNormal, ftSTDCALL, ftImport, ftError };

struct TAvisynthFilter {
    std::string FunctionName;
    std::string FileName; // relative to the plugin directory
    TFilterType FilterType = ftError;
};

using TAvisynthFilters = std::vector<TAvisynthFilter>;

// The program-wide list, in file order.
TAvisynthFilters& FilterList();

// Reads the list file into `list` (emptied first). A missing file leaves it
// empty. A bad declaration raises EAsifException; those before it stay.
void LoadFilterList(const std::string& path, TAvisynthFilters& list = FilterList());

// The declarations a text (a function name or a whole script) needs, in list order.
TAvisynthFilters NeededFilters(const std::string& text, bool force, const std::string& pluginDir,
                               IAsifScriptEnvironment& env, int depth = 1,
                               const TAvisynthFilters& list = FilterList());

// Loads what the text needs into the environment: all plugins first, then the scripts.
void LoadFilters(const std::string& text, const std::string& pluginDir, IAsifScriptEnvironment& env,
                 const TAvisynthFilters& list = FilterList());

// "LoadPlugin(...)", "load_stdcall_plugin(...)" lines, then "Import(...)" lines, each ending CR LF.
std::string LoadingPrologue(const TAvisynthFilters& needed, const std::string& pluginDir);
