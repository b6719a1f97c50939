#include "engine/store/data_dir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kes {

std::string defaultDataDir(const std::string& name, const std::string& oldFolder) {
    namespace fs = std::filesystem;
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (xdg && *xdg == '/')
        base = xdg;
    else if (home && *home)
        base = std::string(home) + "/.local/share";
    else
        return name + "-data";  // no home at all (a bare service account): next to where we were started
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    const std::string dir = base + "/" + name;
    if (oldFolder.empty()) return dir;
    std::error_code ec;
    const fs::path old = fs::path(base) / oldFolder;
    if (!fs::exists(dir, ec) && fs::is_directory(old, ec)) {
        fs::rename(old, dir, ec);
        if (!ec && old.has_parent_path() && old.parent_path() != fs::path(base))
            fs::remove(old.parent_path(), ec);  // only if it is empty now
    }
    return dir;
}

InstanceLock::InstanceLock(const std::string& dir, const std::string& name) {
    const std::string file = dir + "/" + name + ".lock";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A folder we cannot write to cannot be mixed up by two copies either.
    if (fd_ < 0) return;
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) owned_ = errno != EWOULDBLOCK;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool ensureDir(const std::string& dir, std::string& error) {
    namespace fs = std::filesystem;
    if (dir.empty()) {
        error = "no folder name given";
        return false;
    }
    std::error_code ec;
    if (fs::is_directory(dir, ec)) return true;
    fs::create_directories(dir, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        error = "a file of that name is in the way";
        return false;
    }
    return true;
}

}  // namespace kes
