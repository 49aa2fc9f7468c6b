#pragma once
// An INI file held in memory: sections of NAME=VALUE lines in file order.
// Section and key names compare without regard to case.
#include <string>
#include <utility>
#include <vector>

class THarvIni {
public:
    THarvIni() = default;
    explicit THarvIni(std::string fileName) : FFileName(std::move(fileName)) {}

    // Replaces the contents with the file's (a missing file gives an empty INI).
    void Load();
    void LoadFromText(const std::string& text);
    // Writes every section, CR LF line ends, through a temporary file.
    void Save() const;
    std::string Text() const;

    const std::string& FileName() const { return FFileName; }
    void SetFileName(const std::string& fileName) { FFileName = fileName; }

    bool SectionExists(const std::string& section) const;
    // The keys and values of a section in file order.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);
    void EraseSection(const std::string& section);
    void Clear() { FSections.clear(); }

private:
    struct Section {
        std::string Name;
        std::vector<std::pair<std::string, std::string>> Values;
    };
    Section* find(const std::string& section);
    const Section* find(const std::string& section) const;

    std::string FFileName;
    std::vector<Section> FSections;
};
