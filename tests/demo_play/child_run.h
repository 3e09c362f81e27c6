// A run of the game in a child process of its own: the game boots once a process, so each run that
// must start afresh (another host, a second run to compare) is forked from the test. The child's
// standard error comes back through a pipe, and a child that crashes says where on it first.
#pragma once

#include <execinfo.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

namespace demo_play {

struct Child {
  pid_t pid = -1;
  int errors = -1;  // the read end of the child's standard error
};

inline void SayWhereOnCrash(int signal, siginfo_t* info, void*) {
  char line[96];
  const int n = std::snprintf(line, sizeof line, "crashed: signal %d at address %p\n", signal, info->si_addr);
  if (n > 0) (void)!write(2, line, size_t(n));
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
  ::signal(signal, SIG_DFL);
  raise(signal);
}

inline void SayWhereOnCrashInstall() {
  // Its own stack, so that an overflowed stack is reported too.
  static char stack[64 * 1024];
  void* warm[1];
  backtrace(warm, 1);  // loads the unwinder now, not in the handler
  stack_t alt{};
  alt.ss_sp = stack;
  alt.ss_size = sizeof stack;
  sigaltstack(&alt, nullptr);
  struct sigaction action{};
  action.sa_sigaction = SayWhereOnCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
}

// `body` in a child; its return is the child's exit code.
inline Child ChildStart(const std::function<int()>& body) {
  Child c;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return c;
  std::fflush(nullptr);
  c.pid = fork();
  if (c.pid != 0) {
    close(pipeFd[1]);
    c.errors = pipeFd[0];
    return c;
  }
  close(pipeFd[0]);
  dup2(pipeFd[1], 2);
  SayWhereOnCrashInstall();
  const int code = body();
  std::fflush(nullptr);
  _exit(code);
}

// Waits for the child: whether it exited with 0, and what it wrote to standard error.
inline bool ChildFinish(Child& c, std::string* said) {
  said->clear();
  char buffer[4096];
  for (ssize_t n; (n = read(c.errors, buffer, sizeof buffer)) > 0;) said->append(buffer, size_t(n));
  close(c.errors);
  int status = 0;
  waitpid(c.pid, &status, 0);
  if (WIFSIGNALED(status)) said->append("(ended by signal " + std::to_string(WTERMSIG(status)) + ")");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace demo_play
