#pragma once
// The guard that the benchmark runner's and the scripts' tests start them under: a session of its own,
// and a system call filter, kept across exec, that ends the process before the call is made should it
// call kill with -1, 0 or 1 (every process, its own group, init). The filter can also make calls fail,
// as a case needs.

#include "tests/support/RunProgram.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__)
inline constexpr uint32_t kFilteredArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
inline constexpr uint32_t kFilteredArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "the runner's tests filter the system calls of x86-64 and AArch64 only"
#endif

// A test of one 32-bit half of a system call's argument.
struct ArgumentTest {
    int argument;
    bool high;  // the upper half
    enum { Equal, NotEqual, AnyOf, NoneOf } how;
    uint32_t value;  // for AnyOf and NoneOf, bits
};

// A system call, the tests its arguments must pass, and the filter's answer when they do.
struct Rule {
    long call;
    std::vector<ArgumentTest> tests;
    uint32_t answer;
};

// A seccomp program that ends the process at a kill of -1, 0 or 1, else answers the first of `rules`
// a call matches, and lets any other call through.
inline std::vector<sock_filter> guardFilter(const std::vector<Rule>& rules = {})
{
    std::vector<Rule> all;
    for (const uint32_t pid : {uint32_t(-1), 0u, 1u})
        all.push_back({__NR_kill, {{0, false, ArgumentTest::Equal, pid}}, SECCOMP_RET_KILL_PROCESS});
    all.insert(all.end(), rules.begin(), rules.end());

    const auto load = [](size_t offset) {
        return sock_filter BPF_STMT(BPF_LD | BPF_W | BPF_ABS, uint32_t(offset));
    };
    std::vector<sock_filter> program = {
        load(offsetof(seccomp_data, arch)), BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kFilteredArchitecture, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),  // another architecture's calls
    };
    const uint8_t next = 0xFF;  // a jump past the rule's block, worked out once the block is known
    for (const Rule& rule : all) {
        std::vector<sock_filter> block = {load(offsetof(seccomp_data, nr)),
                                          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, uint32_t(rule.call), 0, next)};
        for (const ArgumentTest& test : rule.tests) {
            block.push_back(
                load(offsetof(seccomp_data, args) + 8 * size_t(test.argument) + (test.high ? 4 : 0)));
            if (test.how == ArgumentTest::Equal)
                block.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, test.value, 0, next));
            else if (test.how == ArgumentTest::NotEqual)
                block.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, test.value, next, 0));
            else if (test.how == ArgumentTest::AnyOf)
                block.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, test.value, 0, next));
            else
                block.push_back(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, test.value, next, 0));
        }
        block.push_back(BPF_STMT(BPF_RET | BPF_K, rule.answer));
        for (size_t i = 0; i < block.size(); ++i) {
            const uint8_t pastBlock = uint8_t(block.size() - i - 1);
            if (block[i].code & BPF_JMP) {
                block[i].jt = block[i].jt == next ? pastBlock : block[i].jt;
                block[i].jf = block[i].jf == next ? pastBlock : block[i].jf;
            }
        }
        program.insert(program.end(), block.begin(), block.end());
    }
    program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    return program;
}

// Starts `program` with `arguments` under `filter`, in a session of its own, with the stop signals'
// usual actions whatever this test was started with, and tied to the test (tieToTest: SIGTERM when the
// test ends); `prepare` then sets up the rest of its start in the child (it may only call what is safe
// between fork and exec).
inline void startGuarded(QProcess& process, const QString& program, const QStringList& arguments,
                         const std::vector<sock_filter>& filter, const std::function<void()>& prepare = {})
{
    const pid_t test = getpid();
    process.setChildProcessModifier([filter, prepare, test]() KX_CHILD_SETUP {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            std::signal(signal, SIG_DFL);
        if (!tieToTest(test)) {
            const char message[] = "cannot tie the program to the test\n";
            [[maybe_unused]] const ssize_t written = write(2, message, sizeof message - 1);
            _exit(125);
        }
        if (prepare)
            prepare();
        const sock_fprog guard{static_cast<unsigned short>(filter.size()),
                               const_cast<sock_filter*>(filter.data())};
        if (setsid() < 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &guard) != 0) {
            const char message[] = "cannot start a session or filter the system calls\n";
            [[maybe_unused]] const ssize_t written = write(2, message, sizeof message - 1);
            _exit(125);
        }
    });
    process.start(program, arguments);
}

// Starts bash on a script and its arguments with `environment` and nothing on its input, under the
// guard in a session of its own, so that neither the script nor what it starts can signal every
// process, the test's group or init, and a signal to its group reaches what it started alone, as
// Ctrl-C on a terminal does; `prepare` sets up the rest of its start in the child. False when it does
// not start.
inline bool startScript(QProcess& script, const QProcessEnvironment& environment,
                        const QStringList& arguments, const std::function<void()>& prepare = {})
{
    script.setProcessEnvironment(environment);
    script.setStandardInputFile(QProcess::nullDevice());
    startGuarded(script, "bash", arguments, guardFilter(), prepare);
    return script.waitForStarted(-1);
}
