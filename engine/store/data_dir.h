// Where the game keeps its files (settings store, log, screenshots).
#pragma once

#include <string>

namespace kes {

/// The per-user data folder `name`, one level under the XDG data home:
/// $XDG_DATA_HOME/NAME, or $HOME/.local/share/NAME (NAME-data in the working
/// folder without a home). A folder `oldFolder` left there by an older build
/// (a relative path such as "Company/Product") is moved there first.
std::string defaultDataDir(const std::string& name, const std::string& oldFolder = {});

/// One copy of the game per data folder: holds an advisory lock on a file in
/// it for as long as it lives. A second copy finds it held.
class InstanceLock {
public:
    /// Locks NAME.lock in `dir`.
    InstanceLock(const std::string& dir, const std::string& name);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    /// False when another running copy holds the folder.
    bool owned() const { return owned_; }

private:
    int fd_ = -1;
    bool owned_ = true;
};

/// Makes `dir` and its parents if needed. False, with the reason in `error`, when it cannot be a folder.
bool ensureDir(const std::string& dir, std::string& error);

}  // namespace kes
