// Crash reports: a child process installs the handlers and faults; the
// test reads what it printed, how it ended and the dump it left.
#include "shell/loop/crash_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/code/script_interface.h"
#include "core/vm/exec/vm_exec.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  bool exited = false;
  int status = -1;  // exit status, or the signal that ended the child
  std::string output;
};

// Runs fault in a child whose standard output goes to a file.
template <typename Fault>
Outcome RunChild(const fs::path& dir, Fault fault) {
  fs::path log = dir / "stdout.txt";
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    fault();
    _exit(99);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Outcome out;
  out.exited = WIFEXITED(status);
  out.status = out.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  out.output = text.str();
  return out;
}

std::vector<fs::path> Dumps(const fs::path& dir) {
  std::vector<fs::path> dumps;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec))
    if (entry.path().extension() == ".dmp") dumps.push_back(entry.path());
  return dumps;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each text appears after the one before it.
void ExpectInOrder(const std::string& output, const std::vector<std::string>& texts) {
  size_t at = 0;
  for (const std::string& text : texts) {
    size_t found = output.find(text, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << text << "\n--- output:\n" << output;
    at = found + text.size();
  }
}

class CrashReport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kk_crash_" + std::to_string(getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// A real fault that is not undefined behaviour to the compiler (which the
// sanitizers would report before any signal): a write to a page mapped
// without access.
void FaultingWrite() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
}

TEST_F(CrashReport, FatalSignalsPrintTheReportLeaveOneDumpAndExit1) {
  struct Case {
    const char* name;
    void (*fault)();
    int signal;
    bool full;
  };
  const Case cases[] = {
      {"null write", FaultingWrite, SIGSEGV, false},
      {"abort", [] { std::abort(); }, SIGABRT, true},
      {"bus", [] { raise(SIGBUS); }, SIGBUS, false},
      {"arithmetic", [] { raise(SIGFPE); }, SIGFPE, false},
      {"illegal instruction", [] { raise(SIGILL); }, SIGILL, false},
      {"null write with the overflow guard installed after",
       [] {
         VM_InstallOverflowGuard();
         FaultingWrite();
       },
       SIGSEGV, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path folder = dir_ / "dumps";
    fs::remove_all(folder);
    Outcome out = RunChild(dir_, [&] {
      CrashReport_Configure(true, c.full, folder.c_str());
      CrashReport_Install();
      static StackTraceFrame outer, inner;
      StackTraceFrame_Push(&outer, "tql_Script_outer", 3);
      StackTraceFrame_Push(&inner, "tql_Script_inner", 9);
      c.fault();
    });
    EXPECT_TRUE(out.exited);
    EXPECT_EQ(out.status, 1);
    std::vector<fs::path> dumps = Dumps(folder);
    ASSERT_EQ(dumps.size(), 1u);
    std::string uuid = dumps[0].stem().string();
    EXPECT_EQ(uuid.size(), 36u);
    char code[9];
    std::snprintf(code, sizeof code, "%08x", c.signal);
    ExpectInOrder(out.output, {"\nException detected during headless!\n", "TQL stack frame is!\n",
                               "tql_Script_inner\n", "tql_Script_outer\n", "Failing function is\n",
                               "tql_Script_inner", "CreateMiniDump called...\n", "minidump - " + uuid + "\n",
                               "Minidump created.\n", "Minidump filepath is " + dumps[0].string() + ".\n",
                               std::string("Exception happened code=") + code + " address="});
    std::string dump = ReadFile(dumps[0]);
    EXPECT_NE(dump.find("backtrace:"), std::string::npos);
    EXPECT_EQ(dump.find("memory map:") != std::string::npos, c.full);
  }
}

// The folder with and without its separator gives the same path; without a
// dump folder the save area is used.
TEST_F(CrashReport, DumpFolderTakesOneSeparator) {
  for (std::string folder : {(dir_ / "a").string(), (dir_ / "a").string() + "/", std::string()}) {
    SCOPED_TRACE(folder);
    fs::remove_all(dir_ / "a");
    Outcome out = RunChild(dir_, [&] {
      CrashReport_Configure(true, false, folder.c_str());
      CrashReport_SetSaveFolder((dir_ / "a/").c_str());
      CrashReport_Install();
      raise(SIGSEGV);
    });
    EXPECT_EQ(out.status, 1);
    std::vector<fs::path> dumps = Dumps(dir_ / "a");
    ASSERT_EQ(dumps.size(), 1u);
    EXPECT_NE(out.output.find("Minidump filepath is " + (dir_ / "a" / dumps[0].filename()).string() + ".\n"),
              std::string::npos)
        << out.output;
  }
}

TEST_F(CrashReport, NoDumpStillExits1) {
  fs::path blocked = dir_ / "file";
  std::ofstream(blocked) << "not a folder";
  Outcome out = RunChild(dir_, [&] {
    CrashReport_Configure(true, false, (blocked / "sub").c_str());
    CrashReport_Install();
    raise(SIGSEGV);
  });
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.status, 1);
  ExpectInOrder(out.output, {"CreateMiniDump called...\n", "CreateFile " + (blocked / "sub").string() + "/",
                             ".dmp failed. Error: ", "Exception happened code=0000000b"});
  EXPECT_EQ(out.output.find("Minidump created."), std::string::npos);
}

// Installed in an earlier cycle but switched off now: the fault ends the
// process as if nothing caught it.
TEST_F(CrashReport, SwitchedOffFaultsKeepTheirDefaultAction) {
  Outcome out = RunChild(dir_, [&] {
    CrashReport_Configure(true, false, dir_.c_str());
    CrashReport_Install();
    CrashReport_Configure(false, false, dir_.c_str());
    raise(SIGFPE);
  });
  EXPECT_FALSE(out.exited);
  EXPECT_EQ(out.status, SIGFPE);
  EXPECT_TRUE(Dumps(dir_).empty());
  EXPECT_EQ(out.output, "");
}

#pragma GCC diagnostic push
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wexceptions"
#else
#pragma GCC diagnostic ignored "-Wterminate"
#endif
void ThrowThrough() noexcept {
  throw std::runtime_error("the failing step");
}
#pragma GCC diagnostic pop

TEST_F(CrashReport, TerminateReportsTheRuntimeErrorAndExits1) {
  Outcome out = RunChild(dir_, [] {
    CrashReport_Configure(true, false, "");
    CrashReport_Install();
    ThrowThrough();
  });
  EXPECT_TRUE(out.exited);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.output, "Error type 1 at std::terminate line 0 in the failing step\n");
}

}  // namespace
