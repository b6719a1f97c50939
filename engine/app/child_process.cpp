/*
 * Spawns the running executable again and gathers its standard output through a pipe. start() sets
 * pid_ and out_, poll() drains the pipe and reaps the child, and wait() repeats poll() until then.
 * A positive pid_ means a child not yet reaped, which blocks a second start(); once poll() has
 * returned true the object can be started again.
 */
#include "engine/app/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace kes {

ChildProcess::~ChildProcess() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught, so the blocking wait after it ends soon and leaves no zombie.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

bool ChildProcess::start(const std::vector<std::string>& args, std::string& error) {
    if (pid_ > 0) {
        error = "already running";
        return false;
    }
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        error = std::string("cannot find this program: ") + std::strerror(errno);
        return false;
    }
    self[n] = 0;
    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the new program; the copy that dup2 puts on its
    // standard output does not carry the flag.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> words{self};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (rc != 0) {
        close(pipeFds[0]);
        pid_ = -1;
        error = std::string("cannot start ") + self + ": " + std::strerror(rc);
        return false;
    }
    out_ = pipeFds[0];
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
    output_.clear();
    status_ = -1;
    return true;
}

void ChildProcess::drain() {
    if (out_ < 0) return;
    char buf[512];
    for (;;) {
        const ssize_t got = read(out_, buf, sizeof buf);
        if (got > 0) {
            output_.append(buf, size_t(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        break;  // nothing more for now, or the end
    }
}

// Each poll() also empties the pipe, so a child that writes more than the pipe holds cannot stall
// while it is waited for.
void ChildProcess::wait() {
    while (!poll()) usleep(2000);
}

bool ChildProcess::poll() {
    if (pid_ <= 0) return true;
    drain();
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == 0) return false;
    // The child may have written between the first drain and its exit; without this second read
    // the tail of its output would be lost.
    drain();
    pid_ = -1;
    status_ = done > 0 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    close(out_);
    out_ = -1;
    return true;
}

}  // namespace kes
