/*
 * Performs file, network and program-start operations in child processes and compares the errno of
 * each with what the Landlock rules should give. Restricting a process cannot be undone, so it
 * happens only in a child, whose exit status carries the result: 0 for success, an errno for a
 * failure. The table of cases drives the fixture, which runs a row unconfined and then confined,
 * at the kernel's own version or at an older one. The SandboxOutcome tests check instead what the
 * sandbox reports about itself.
 */
#include "platform/imaging/Thumbnail.h"
#include "platform/sandbox/Landlock.h"
#include "platform/sandbox/Sandbox.h"
#include "platform/sandbox/SystemFolders.h"
#include "tests/support/RunInChild.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <ostream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using sandbox::Enforcement;

// A group container with its widgets/ and actions/ folders, a folder beside it that the
// sandbox does not grant, and a TCP listener on the loopback interface.
struct Layout {
    fs::path root;
    fs::path container() const { return root / "container"; }
    fs::path widgets() const { return container() / "widgets"; }
    fs::path actions() const { return container() / "actions"; }
    fs::path outside() const { return root / "outside"; }
    int listeningPort = 0;
};

// The argument is evaluated before the body runs, so errno still belongs to the system call made
// inside it. On success errno is not read, since it may hold an old error.
int errorOf(bool succeeded) {
    return succeeded ? 0 : errno;
}

// The flags decide what the file must be beforehand: 0 needs an existing file, while O_CREAT with
// O_EXCL needs its absence and otherwise gives EEXIST.
int writeFile(const fs::path& path, int flags) {
    int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
    if (descriptor < 0) {
        return errno;
    }
    bool written = ::write(descriptor, "{}", 2) == 2;
    ::close(descriptor);
    return errorOf(written);
}

int readFile(const fs::path& path) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    char byte;
    // Zero bytes read is a success too, so an empty file counts as readable.
    bool read = ::read(descriptor, &byte, 1) >= 0;
    ::close(descriptor);
    return errorOf(read);
}

int listFolder(const fs::path& path) {
    std::error_code error;
    // Constructing the iterator opens the folder, which is enough to learn whether listing is
    // allowed. The error_code overload returns the errno value instead of throwing.
    fs::directory_iterator entries(path, error);
    return error.value();
}

// A command file as the extension writes it: a temporary name, then renamed into place.
int writeAtomically(const fs::path& folder) {
    // A temporary file left by an earlier run would give EEXIST here, so the folder has to be
    // rebuilt between runs.
    if (int error = writeFile(folder / ".command.tmp", O_CREAT | O_EXCL)) {
        return error;
    }
    return errorOf(::rename((folder / ".command.tmp").c_str(), (folder / "command.json").c_str()) ==
                   0);
}

// With connect true this reaches the fixture's listener, and with false it binds a socket of its
// own. No accept is needed, because the kernel completes the connection from the listen backlog.
int tcp(const Layout& layout, bool connect) {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so the bind cannot collide with a port in use.
    address.sin_port = htons(connect ? static_cast<std::uint16_t>(layout.listeningPort) : 0);
    auto* generic = reinterpret_cast<const sockaddr*>(&address);
    int result = connect ? ::connect(socket, generic, sizeof address)
                         : ::bind(socket, generic, sizeof address);
    // Taken before close, which may change errno.
    int error = errorOf(result == 0);
    ::close(socket);
    return error;
}

struct Case {
    const char* name;
    int minimumVersion;  // the Landlock version that enforces the row's denial
    int expectedError;   // 0: allowed
    // A plain function pointer, which the lambdas convert to because they capture nothing. The
    // result becomes an exit status, so it must fit in 0 to 255, and 255 is reserved for a child
    // that was not confined.
    int (*operation)(const Layout&);
};

// GoogleTest finds this by argument lookup; without it a row would be printed as raw bytes.
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

// Allowed rows have minimum version 1, as they must work at every version. Denied rows name the
// version that brought the right: 1 for basic file access and execution, 3 for truncation, 4 for
// TCP. A new denial with too low a number fails on older versions, where the operation still
// succeeds.
const Case cases[] = {
    {"ReadAWidgetRecord", 1, 0,
     [](const Layout& l) { return readFile(l.widgets() / "clima.json"); }},
    {"ListTheContainer", 1, 0, [](const Layout& l) { return listFolder(l.container()); }},
    {"ReadFonts", 1, 0,
     [](const Layout&) { return readFile("/usr/share/fonts/opentype/inter/Inter-Regular.otf"); }},
    // The image library and its modules are opened at the first picture, after confinement.
    {"DecodeAPicture", 1, 0,
     [](const Layout& l) {
         // The thumbnail gives no errno, so ENOENT here only marks failure.
         return imaging::thumbnail(l.widgets() / "cover.jpg", 64) ? 0 : ENOENT;
     }},
    {"WriteACommandFileAtomically", 1, 0,
     [](const Layout& l) { return writeAtomically(l.actions()); }},
    {"TruncateInActions", 1, 0,
     [](const Layout& l) {
         return errorOf(::truncate((l.actions() / "pending.json").c_str(), 0) == 0);
     }},
    {"CreateAFileInWidgets", 1, EACCES,
     [](const Layout& l) { return writeFile(l.widgets() / "new.json", O_CREAT | O_EXCL); }},
    {"OverwriteAWidgetRecord", 1, EACCES,
     [](const Layout& l) { return writeFile(l.widgets() / "clima.json", 0); }},
    {"RenameFromActionsIntoWidgets", 1, EACCES,
     [](const Layout& l) {
         // The source folder is writable and the destination is not: moving a file in must be
         // refused just like creating one there.
         return errorOf(::rename((l.actions() / "pending.json").c_str(),
                                 (l.widgets() / "pending.json").c_str()) == 0);
     }},
    {"ReadOutside", 1, EACCES,
     [](const Layout& l) { return readFile(l.outside() / "secret.txt"); }},
    {"ListOutside", 1, EACCES, [](const Layout& l) { return listFolder(l.outside()); }},
    {"WriteOutside", 1, EACCES,
     [](const Layout& l) { return writeFile(l.outside() / "new.txt", O_CREAT | O_EXCL); }},
    {"StartAProgram", 1, EACCES,
     [](const Layout&) {
         // On success execv does not return: the child becomes the true program, whose exit status
         // 0 reads as success. The line after it runs only when the start was refused.
         const char* arguments[] = {"true", nullptr};
         ::execv("/bin/true", const_cast<char* const*>(arguments));
         return errno;
     }},
    {"TruncateInWidgets", 3, EACCES,
     [](const Layout& l) {
         // Truncating by path opens no file for writing, so the denial of writes does not cover
         // it. Versions 1 and 2 let it through.
         return errorOf(::truncate((l.widgets() / "clima.json").c_str(), 0) == 0);
     }},
    {"ConnectOverTcp", 4, EACCES, [](const Layout& l) { return tcp(l, true); }},
    {"BindATcpPort", 4, EACCES, [](const Layout& l) { return tcp(l, false); }},
};

class SandboxTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        // Without Landlock this is 0, below every row's minimum, so all rows are skipped.
        kernelVersion = sandbox::landlock::kernelVersion().value_or(0);
        std::string pattern = (fs::temp_directory_path() / "sandbox-test-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so pattern holds the real folder name
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        layout.root = pattern;

        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Passed to getsockname by address below, which reads it as the buffer size and writes
        // back the length used.
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        ASSERT_EQ(::listen(listener, 8), 0);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        // The port was left at 0 for the bind, so the number the kernel chose is known only now.
        layout.listeningPort = ntohs(address.sin_port);
    }

    void TearDown() override {
        ::close(listener);
        fs::remove_all(layout.root);
    }

    // A fresh layout for every run, since an allowed operation changes it.
    void prepare() const {
        fs::remove_all(layout.container());
        fs::remove_all(layout.outside());
        fs::create_directories(layout.widgets());
        fs::create_directories(layout.actions());
        fs::create_directories(layout.outside());
        // Each temporary stream closes at the end of its statement, so the contents are on file
        // before a child starts.
        std::ofstream(layout.widgets() / "clima.json") << R"({"title":"Clima"})";
        std::ofstream(layout.actions() / "pending.json") << R"({"action":"proxima"})";
        std::ofstream(layout.outside() / "secret.txt") << "secret";
        fs::copy_file(fs::path(TAVRINEL_SOURCE_DIR) / "examples/widgets/capa-elis-tom.jpg",
                      layout.widgets() / "cover.jpg");
    }

    // The container is readable as a whole and actions/ inside it is writable as well; widgets/
    // therefore stays read-only, and the outside folder appears in neither list. The system
    // folders are needed for the fonts and for the image library that loads after confinement.
    sandbox::Rules rules() const {
        sandbox::Rules rules;
        rules.readable = sandbox::systemReadableFolders();
        rules.readable.push_back(layout.container());
        rules.writable.push_back(layout.actions());
        rules.denyNetwork = true;
        return rules;
    }

    // The row's error in a child confined as a kernel of `version` would confine it; 0 when
    // the operation succeeded, 255 when the child could not be confined as expected.
    int runConfined(const Case& row, int version) const {
        // Done in the parent, because a confined child could not create these files.
        prepare();
        return testsupport::runInChild([&](int) {
                   auto outcome = sandbox::restrictSelfAsVersion(rules(), version);
                   // If the container itself had been skipped, expected denials inside it would
                   // pass for the wrong reason. Such a run returns 255, which no Linux errno uses.
                   bool containerGranted = std::ranges::find(outcome.skipped, layout.container()) ==
                                           outcome.skipped.end();
                   if (outcome.enforcement == Enforcement::none ||
                       outcome.kernelVersion != version || !containerGranted) {
                       return 255;
                   }
                   return row.operation(layout);
               })
            .exitStatus;
    }

    int runUnconfined(const Case& row) const {
        prepare();
        return testsupport::runInChild([&](int) { return row.operation(layout); }).exitStatus;
    }

    int kernelVersion = 0;
    Layout layout;
    int listener = -1;
};

// Each row first succeeds unconfined, so that a denial can only come from the sandbox.
TEST_P(SandboxTest, AllowsOnlyWhatTheRulesGrant) {
    const Case& row = GetParam();
    if (kernelVersion < row.minimumVersion) {
        GTEST_SKIP() << "the kernel's Landlock version " << kernelVersion << " is older than "
                     << row.minimumVersion << ", which enforces this";
    }
    int unconfined = runUnconfined(row);
    ASSERT_EQ(unconfined, 0) << std::strerror(unconfined);
    int error = runConfined(row, kernelVersion);
    EXPECT_EQ(error, row.expectedError) << (error == 255 ? "not confined" : std::strerror(error));
}

// On an older kernel the newer rights are masked out of the request instead of failing it: the
// sandbox still holds where that kernel can enforce it, and the gap stays open.
TEST_P(SandboxTest, OlderKernelsEnforceWhatTheyKnow) {
    const Case& row = GetParam();
    // With version 0 or 1 the loop below would have no passes, and the test would succeed without
    // checking anything.
    if (kernelVersion < 2) {
        GTEST_SKIP() << "no older Landlock version to stand in for";
    }
    for (int version = 1; version < kernelVersion; ++version) {
        SCOPED_TRACE("Landlock " + std::to_string(version));
        // On a version 4 kernel, TruncateInWidgets runs at 1, 2 and 3 and expects 0, 0 and EACCES,
        // while ConnectOverTcp expects 0 at all three.
        int expected = version < row.minimumVersion ? 0 : row.expectedError;
        int error = runConfined(row, version);
        EXPECT_EQ(error, expected) << (error == 255 ? "not confined" : std::strerror(error));
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, SandboxTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& row) {
                             // These names become part of the test names, so they must be unique
                             // and use only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

sandbox::Rules containerOnly(const fs::path& folder) {
    sandbox::Rules rules;
    rules.readable = {folder};
    rules.denyNetwork = true;
    return rules;
}

// What the caller logs: full here, partial on kernels that miss truncation or network rules.
TEST(SandboxOutcome, SaysWhatHolds) {
    int kernel = sandbox::landlock::kernelVersion().value_or(0);
    if (kernel < 4) {
        GTEST_SKIP() << "the kernel's Landlock version " << kernel << " cannot enforce every rule";
    }
    struct Expected {
        int version;
        Enforcement enforcement;
        std::size_t gaps;
    };
    // Version 3 lacks only the network rules, which is one gap; version 2 lacks truncation too,
    // which makes two. From version 4 on there is none.
    for (Expected expected :
         {Expected{kernel, Enforcement::full, 0}, Expected{3, Enforcement::partial, 1},
          Expected{2, Enforcement::partial, 2}}) {
        SCOPED_TRACE(expected.version);
        auto child = testsupport::runInChild([&](int output) {
            // The folder does not exist, so it must be listed as skipped. That alone does not
            // lower the enforcement: the first row still expects full.
            auto outcome = sandbox::restrictSelfAsVersion(
                containerOnly(fs::temp_directory_path() / "absent-folder"), expected.version);
            // A failed expectation inside the child would not reach the parent's test results, so
            // the child sends this line and reduces its checks to an exit status.
            std::string line = sandbox::describe(outcome);
            bool written = ::write(output, line.data(), line.size()) == ssize_t(line.size());
            return written && outcome.enforcement == expected.enforcement &&
                           outcome.unenforced.size() == expected.gaps && outcome.skipped.size() == 1
                       ? 0
                       : 1;
        });
        EXPECT_EQ(child.exitStatus, 0) << child.output;
        EXPECT_NE(child.output.find("absent-folder"), std::string::npos) << child.output;
    }
}

// Landlock binds only the calling thread and what it starts: one already running escapes.
TEST(SandboxOutcome, ThreadsAlreadyRunningAreReported) {
    if (!sandbox::landlock::kernelVersion()) {
        GTEST_SKIP() << "this kernel offers no Landlock";
    }
    auto child = testsupport::runInChild([](int output) {
        // Keeps the second thread waiting, and so alive, while restrictSelf runs. The value must
        // be set before the join, which would otherwise block forever.
        std::promise<void> stop;
        std::thread running([done = stop.get_future()] { done.wait(); });
        auto outcome = sandbox::restrictSelf(containerOnly("/usr/share"));
        stop.set_value();
        running.join();
        std::string line = sandbox::describe(outcome);
        (void)::write(output, line.data(), line.size());
        return outcome.enforcement == Enforcement::partial ? 0 : 1;
    });
    EXPECT_EQ(child.exitStatus, 0) << child.output;
    // Partial enforcement could also come from an older kernel's gaps, so this text is what ties
    // it to the thread. The count of 1 leaves out the calling thread.
    EXPECT_NE(child.output.find("1 linha(s) de execução"), std::string::npos) << child.output;
}

// A kernel without Landlock: its system calls fail with ENOSYS, made so here by a seccomp
// filter. The program carries on unconfined and hears why.
TEST(SandboxOutcome, WithoutLandlockTheProgramRunsUnconfined) {
    auto child = testsupport::runInChild([](int output) {
        // The filter loads the system call number and fails the range from create_ruleset to
        // restrict_self, which also takes in add_rule. On x86-64 these are 444 to 446: 443 fails
        // the first test and jumps two ahead to ALLOW, 445 falls through both to ENOSYS, and 447
        // jumps one ahead to ALLOW.
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, SYS_landlock_create_ruleset, 0, 2),
            BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, SYS_landlock_restrict_self, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
        // An unprivileged process may install a filter only after setting no_new_privs, so the
        // order matters. Status 2 tells a failed setup from a failed check, which gives 1.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
            return 2;
        }
        auto outcome = sandbox::restrictSelf(containerOnly("/usr/share"));
        std::string line = sandbox::describe(outcome);
        (void)::write(output, line.data(), line.size());
        // Both files lie outside the one granted folder, so reading either shows that no
        // restriction applies. Two are tried because a system may lack one.
        bool unconfined = readFile("/etc/hostname") == 0 || readFile("/etc/passwd") == 0;
        return outcome.enforcement == Enforcement::none && outcome.kernelVersion == 0 && unconfined
                   ? 0
                   : 1;
    });
    EXPECT_EQ(child.exitStatus, 0);
    // Compares the whole output, so the reason must be the only thing the child writes.
    EXPECT_EQ(child.output, "sem isolamento: o kernel não oferece Landlock");
}

}  // namespace
