// This program run again with other arguments, in a process of its own, its
// output read without blocking the frame: for checks that must not share the
// running game's process.
#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

namespace kes {

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    /// Ends a child still running and waits for it.
    ~ChildProcess();

    /// Starts this executable with `args` (standard output read here, standard error dropped); false with `error`.
    bool start(const std::vector<std::string>& args, std::string& error);
    /// Reads what it wrote since the last call; true once it has ended.
    bool poll();
    /// Waits until it has ended.
    void wait();
    bool running() const { return pid_ > 0; }
    /// Its exit status once ended: 0..255, or -1 when it was killed or never ran.
    int status() const { return status_; }
    /// Everything it wrote to its standard output.
    const std::string& output() const { return output_; }

private:
    void drain();
    pid_t pid_ = -1;
    int out_ = -1;
    int status_ = -1;
    std::string output_;
};

}  // namespace kes
