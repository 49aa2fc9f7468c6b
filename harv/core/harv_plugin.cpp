/*
 * Holds the process-wide state behind the plugin interface: the private temporary folder and its
 * files, the dialog of each kind, and the class list. Each lives in a function-local static
 * created on first use. Configure finds the dialog by the instance's kind name, and GetTempFile
 * hands out paths that are removed when the program ends.
 */
#include "harv/core/harv_plugin.h"

#include <QTemporaryDir>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

// The private temporary folder and the files handed out in it; the files,
// then the folder, are deleted when the program ends.
class TemporaryFiles {
public:
    ~TemporaryFiles()
    {
        std::error_code ignored;
        // Only the files are removed here. The folder goes when FDir, a QTemporaryDir, is
        // destroyed after this body.
        for (const std::string& path : FPaths) std::filesystem::remove(path, ignored);
    }

    std::string NewFile()
    {
        // The lock covers creating the folder and adding to FPaths when several threads ask for
        // files.
        std::lock_guard lock(FMutex);
        if (!FDir) {
            FDir = std::make_unique<QTemporaryDir>();
            if (!FDir->isValid()) {
                // A failed folder is dropped, so the next call tries again.
                FDir.reset();
                throw EHarvPluginException("Couldn't create a temporary folder");
            }
        }
        std::string pattern = FDir->path().toStdString() + "/HarvXXXXXX";
        // mkstemp fills in the XXXXXX part of pattern in place and creates the file. The
        // descriptor is closed at once, and only the path is kept.
        int fd = mkstemp(pattern.data());
        if (fd < 0) throw EHarvPluginException("Couldn't create a temporary file in " + FDir->path().toStdString());
        close(fd);
        FPaths.push_back(pattern);
        return pattern;
    }

private:
    std::mutex FMutex;
    std::unique_ptr<QTemporaryDir> FDir;
    std::vector<std::string> FPaths;
};

TemporaryFiles& temporaryFiles()
{
    static TemporaryFiles files;
    return files;
}

std::map<std::string, THarvPluginDialog>& dialogs()
{
    static std::map<std::string, THarvPluginDialog> map;
    return map;
}

} // namespace

void THarvPlugin::Configure(IAsifScriptEnvironment& env, const IAsifClipPtr& video, std::string& NewDefault)
{
    NewDefault.clear();
    auto it = dialogs().find(GetName());
    // Fails when the kind reports pcNone, when no dialog is registered under its name, or when the
    // registered function is empty.
    if (GetConfiguration() == pcNone || it == dialogs().end() || !it->second)
        throw EHarvPluginException("The plugin " + GetName() + " has no configuration.");
    it->second(*this, env, video, NewDefault);
}

std::string THarvPlugin::GetTempFile() { return temporaryFiles().NewFile(); }

THarvPluginClassDynArray& PluginClasses()
{
    static THarvPluginClassDynArray list;
    return list;
}

int RegisterPlugin(const THarvPluginClass& cls, THarvPluginClassDynArray& list)
{
    list.push_back(&cls);
    // Returns the index of the new entry. A kind registered twice gets two entries.
    return int(list.size()) - 1;
}

// A later call for the same name replaces the earlier dialog.
void SetPluginDialog(const std::string& kindName, THarvPluginDialog dialog) { dialogs()[kindName] = std::move(dialog); }
