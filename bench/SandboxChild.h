/*
 * Starts the sandbox server as a child process on port 0 with seed 1 and learns its port from the
 * first line the child prints on standard output. The port stays 0 when the spawn or that read
 * fails, so callers can test Port(). The destructor stops the child with SIGTERM and waits for it,
 * and CpuSeconds reads its user and system time from /proc.
 */
#pragma once
// quarn-sandbox as a child process of a benchmark: QUARN_SANDBOX names the
// executable; by default it is the quarn-sandbox beside the program's folder.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

class SandboxChild {
 public:
  // extra: arguments after "--port 0 --seed 1".
  explicit SandboxChild(const std::vector<std::string>& extra) {
    std::string exe;
    if (const char* env = std::getenv("QUARN_SANDBOX")) {
      exe = env;
    } else {
      // Without QUARN_SANDBOX, /x/bench/run looks for /x/quarn-sandbox.
      exe = (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
             "quarn-sandbox")
                .string();
    }
    std::vector<std::string> words = {exe, "--port", "0", "--seed", "1"};
    words.insert(words.end(), extra.begin(), extra.end());
    // args points into the strings of words, so words must outlive posix_spawn.
    std::vector<char*> args;
    for (std::string& w : words)
      args.push_back(w.data());
    args.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Only the child keeps the write end open, so fgets sees end of file if the child exits
    // without printing.
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[256] = {};
    if (pid_ > 0 && in && std::fgets(line, sizeof line, in)) {
      // "http://127.0.0.1:PORT/"
      std::string address = line;
      size_t colon = address.rfind(':');
      port_ = std::atoi(address.c_str() + colon + 1);
    }
    if (in) std::fclose(in);
  }
  ~SandboxChild() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  SandboxChild(const SandboxChild&) = delete;
  SandboxChild& operator=(const SandboxChild&) = delete;

  int Port() const { return port_; }
  std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  // CPU seconds the server has used so far (user and system), from /proc.
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string line;
    std::getline(stat, line);
    // Fields are counted from after the last ')', starting at field 3.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stod(field);  // utime, stime
    }
    // For example, 250 ticks at 100 per second give 2.5 seconds.
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};
