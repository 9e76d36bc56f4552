#pragma once

// Killing a writer at a chosen moment: the test binary starts itself again
// with the arguments that make it the writer, waits until the writer says it
// is ready, lets it work a while and kills it with SIGKILL, as a power cut
// or the OOM killer would.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ondrix::test {

// Runs this binary with `args` followed by the number of a pipe's write end,
// on which the child writes one byte once it is ready; `after` that byte, it
// is killed. Fails when the child did not get ready or ended by itself.
inline ::testing::AssertionResult killAfterReady(const std::vector<std::string>& args,
                                                 std::chrono::microseconds after) {
    int ready[2];
    if (::pipe(ready) != 0)
        return ::testing::AssertionFailure() << "no pipe";
    // Everything exec needs is made before the fork: the child of a threaded
    // process may not allocate.
    std::vector<std::string> words{program_invocation_name};
    words.insert(words.end(), args.begin(), args.end());
    words.push_back(std::to_string(ready[1]));
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(ready[0]);
        ::close(ready[1]);
        return ::testing::AssertionFailure() << "no fork";
    }
    if (pid == 0) {
        ::close(ready[0]);
        ::execv("/proc/self/exe", argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    char byte = 0;
    const bool started = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (started)
        std::this_thread::sleep_for(after);
    ::kill(pid, SIGKILL);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return ::testing::AssertionFailure() << "writer not reaped";
    if (!started)
        return ::testing::AssertionFailure() << "writer did not start, exit status " << status;
    if (!WIFSIGNALED(status))
        return ::testing::AssertionFailure()
               << "writer stopped by itself, exit " << WEXITSTATUS(status);
    return ::testing::AssertionSuccess();
}

} // namespace ondrix::test
