/*
 * Makes an Updater only for a non-empty folder, else nullptr.
 */
#include "update/updater.h"

std::unique_ptr<Updater> CreateUpdater(const std::string& programFolder) {
    if (programFolder.empty()) return nullptr;
    return std::make_unique<Updater>(programFolder);
}
