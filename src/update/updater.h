#pragma once
#include <memory>
#include <string>
#include <utility>

// The program's own updater object, in place of an outside updater
// component: the About dialog creates one when it opens (its oWod), sets its
// option, and releases it when it closes. The update check reads it.
class Updater {
public:
    explicit Updater(std::string programFolder) : programFolder_(std::move(programFolder)) {}
    virtual ~Updater() = default;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // The folder whose files an update replaces, without a trailing backslash.
    const std::string& ProgramFolder() const { return programFolder_; }

    // Set by the dialog: ask the program to end so its files can be replaced.
    // (Downloads are always verified; there is no switch to turn that off.)
    bool CloseProgramToInstall = false;

private:
    std::string programFolder_;
};

// A new updater for the program in programFolder, or nullptr when it cannot
// work: without a folder it would not know what to replace.
std::unique_ptr<Updater> CreateUpdater(const std::string& programFolder);
