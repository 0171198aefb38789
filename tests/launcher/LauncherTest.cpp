// Runs the built launcher inside temporary bundles and compares what it prints, its exit status
// and what the stub runtime library was handed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The start of the line printed when the runtime can't be used. The failure test completes it with
// the library's path, the dynamic loader's own message and a newline.
const std::string kLoadFailure = "Tavrinel: não consegui carregar o Python embutido: ";
// A whole line, newline included, because no path follows it. The text after the last colon is the
// system's message for ENOENT, and a dangling Resources link is expected to give the same line as
// a missing folder.
const std::string kResourcesMissing =
    "Tavrinel: Resources não encontrado: No such file or directory\n";
// Stands between the bundle's own bin folder and the caller's PATH in every search path the tests
// expect.
const std::string kFixedSearchPath = "/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin";

// Where the executable lies inside a bundle.
const std::string kExecutableInBundle = "Tavrinel.app/Contents/MacOS/Tavrinel";

// What the stub runtime was handed by the launcher.
struct Report {
    std::vector<std::string> arguments;
    bool terminated = false;  // the argument list ends in a null entry
    bool global = false;      // the library's symbols are visible to later loads
    // Kept as a list of pairs in the order of the stub's environ, not as a map, because one test
    // checks the order in which variables were added.
    std::vector<std::pair<std::string, std::string>> environment;

    // Answers the first entry with that name. An unset variable gives nullopt and an empty one
    // gives an empty string, so tests can tell the two apart.
    std::optional<std::string> variable(std::string_view name) const {
        for (const auto& [key, value] : environment) {
            if (key == name) {
                return value;
            }
        }
        return std::nullopt;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : environment) {
            result.push_back(entry.first);
        }
        return result;
    }
};

// What one run of the launcher left behind. The report is separate from the status because a
// launcher that fails before reaching the interpreter still has a status and an error line.
struct Outcome {
    int status = -1;  // the exit status; -1 when a signal ended the process
    std::string standardError;
    std::optional<Report> report;  // absent when the stub's Py_BytesMain never ran
};

// How the launcher is started.
struct Start {
    fs::path program{};                      // the path handed to the kernel
    std::vector<std::string> arguments{};    // argv; just the program path when empty
    std::vector<std::string> environment{};  // NAME=value, besides what the stub needs
    fs::path folder{};                       // the working folder; the test's own when empty
    bool throughClosedDescriptor = false;    // fexecve on a descriptor closed at exec
};

// The runtime library placed in a bundle.
enum class Library { Stub, WithoutEntry, WithUnboundSymbol, NotALibrary, Missing };

// The state of Contents/Resources in a bundle.
enum class Resources { Present, Missing, DanglingLink };

// A file that can't be opened reads as an empty string, so a caller that must tell missing from
// empty has to check for the file first, as run does for the report.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Reads the stub's line format, cutting each line at its first equals sign only. For example
// "env=PATH=/a:/b" gives the key "env" and the value "PATH=/a:/b", which is cut once more into
// "PATH" and "/a:/b". Keys without a branch, such as argc, are skipped. The format is line by
// line, so variables handed to the launcher must not contain newlines.
Report parseReport(const std::string& text) {
    Report report;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        auto equals = line.find('=');
        std::string key = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (key == "argv") {
            report.arguments.push_back(value);
        } else if (key == "terminated") {
            report.terminated = value == "1";
        } else if (key == "global") {
            report.global = value == "1";
        } else if (key == "env") {
            auto split = value.find('=');
            report.environment.emplace_back(value.substr(0, split), value.substr(split + 1));
        }
    }
    return report;
}

// Builds the array form that the exec calls take. The pointers lead into the caller's strings, so
// that vector must outlive the result and must not grow or change afterwards. It is taken by
// non-const reference because the exec calls want char pointers that are not const.
std::vector<char*> nullTerminated(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (auto& string : strings) {
        pointers.push_back(string.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Gives each test a scratch folder of its own. A test builds one or more bundles there with
// makeBundle, starts them with run, and compares the Outcome with paths worked out from the same
// folder.
class LauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tavrinel-launcher-XXXXXX").string();
        // mkdtemp creates the folder and writes its final name over the X characters in the
        // pattern, which is why the string is passed as writable data.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        // The launcher finds its resources through resolved links, so the expected paths must
        // start from a resolved folder too. Without this, a temporary folder that is itself
        // reached through a link would make the comparisons fail.
        scratch_ = fs::canonical(pattern);
    }

    void TearDown() override { fs::remove_all(scratch_); }

    // Builds Tavrinel.app in `folder` and answers the path of its executable.
    fs::path makeBundle(const fs::path& folder, Library library = Library::Stub,
                        Resources resources = Resources::Present) const {
        fs::path contents = folder / "Tavrinel.app" / "Contents";
        fs::create_directories(contents / "MacOS");
        // A copy, not a link: the launcher follows links to find Resources and would end up in the
        // build folder. Copying onto an existing file throws, so a folder can hold only one
        // bundle.
        fs::copy_file(TAVRINEL_LAUNCHER, contents / "MacOS" / "Tavrinel");
        if (resources == Resources::DanglingLink) {
            // The target "nowhere" is not created, so the link exists while what it points to does
            // not.
            fs::create_directory_symlink(folder / "nowhere", contents / "Resources");
        }
        // Without a real Resources folder there is nowhere to put a runtime, so the library
        // argument has no effect in these two states.
        if (resources != Resources::Present) {
            return contents / "MacOS" / "Tavrinel";
        }
        fs::path lib = contents / "Resources" / "python" / "lib";
        fs::create_directories(lib);
        fs::path runtime = lib / "libpython3.12.so";
        switch (library) {
            case Library::Stub:
                fs::copy_file(TAVRINEL_STUB_RUNTIME, runtime);
                break;
            case Library::WithoutEntry:
                fs::copy_file(TAVRINEL_STUB_WITHOUT_ENTRY, runtime);
                break;
            case Library::WithUnboundSymbol:
                fs::copy_file(TAVRINEL_STUB_WITH_UNBOUND_SYMBOL, runtime);
                break;
            case Library::NotALibrary:
                // Longer than an ELF header, so the loader reads a full header and rejects its
                // contents. A very short file would draw a different message from the one the
                // failure test expects.
                std::ofstream(runtime) << std::string(256, '#');
                break;
            // The lib folder is there but stays empty, so the failure comes from the library file
            // and not from Resources.
            case Library::Missing:
                break;
        }
        return contents / "MacOS" / "Tavrinel";
    }

    // The resources folder of the bundle whose executable is `executable`.
    static fs::path resourcesOf(const fs::path& executable) {
        // Goes up from Contents/MacOS/Tavrinel to Contents by text alone. It therefore needs the
        // executable's real place in the bundle, not a link to it.
        return executable.parent_path().parent_path() / "Resources";
    }

    // A folder under the scratch folder chosen so that `folder / tail` is exactly `length` bytes.
    fs::path folderFor(std::size_t length, std::string_view tail) const {
        // The 2 stands for the separators after the scratch folder and before the tail. With a
        // scratch path of 30 bytes, the 36-byte tail and a length of 1023, middle is 955: four
        // rounds leave 151, and 30 + 4 * 201 + 1 + 151 + 1 + 36 is 1023 again. The subtraction is
        // unsigned, so length must exceed the other parts by at least one byte.
        std::size_t middle = length - scratch_.string().size() - tail.size() - 2;
        fs::path folder = scratch_;
        // Each round uses 201 bytes, a name of 200 and its separator, which keeps names under the
        // usual limit of 255. Stopping at 201 and not at 200 leaves at least one byte for the last
        // name: 202 becomes 1, whereas 201 is used as it is.
        while (middle > 201) {
            folder /= std::string(200, 'd');
            middle -= 201;
        }
        folder /= std::string(middle, 'e');
        fs::create_directories(folder);
        return folder;
    }

    // Starts the launcher in a child process, waits for it, and gathers the exit status, the error
    // text and the stub's report. Error output goes to a file and not a pipe, so the parent can
    // wait first and read later without the child blocking on a full pipe.
    Outcome run(const Start& start) const {
        fs::path errors = scratch_ / "stderr.txt";
        fs::path reportPath = scratch_ / "report.txt";
        // Tests call run several times in one scratch folder. A report left by an earlier run
        // would make a launcher that failed look as if it had reached the interpreter.
        fs::remove(reportPath);

        std::vector<std::string> arguments = start.arguments;
        if (arguments.empty()) {
            arguments.push_back(start.program.string());
        }
        // The child gets just this list and nothing else from the test's own environment. That is
        // what makes PATH truly unset when a case leaves it out.
        std::vector<std::string> environment = start.environment;
        environment.push_back("TAVRINEL_STUB_REPORT=" + reportPath.string());
        // Sanitizer settings are the exception to the fresh environment, so that an instrumented
        // launcher runs with the same options as the tests.
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                environment.push_back(std::string(name) + "=" + value);
            }
        }
        // Both arrays are taken after the last push_back, since a growing vector would move the
        // strings the pointers lead to.
        auto argv = nullTerminated(arguments);
        auto envp = nullTerminated(environment);
        std::string program = start.program.string();
        std::string folder = start.folder.string();

        int descriptor = -1;
        if (start.throughClosedDescriptor) {
            // A high number keeps the sanitizer runtimes from reusing it before main runs.
            int opened = open(program.c_str(), O_RDONLY | O_CLOEXEC);
            // dup3 is given O_CLOEXEC again because a duplicate does not inherit that flag. The
            // kernel names a program started this way by its descriptor, and since the descriptor
            // closes at exec, that name leads nowhere once the launcher runs.
            descriptor = dup3(opened, 200, O_CLOEXEC);
            close(opened);
        }

        pid_t child = fork();
        if (child == 0) {
            int error = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(error, STDERR_FILENO);
            // Step by step: the folder may be deeper than a path the system takes at once.
            if (!folder.empty() && chdir("/") != 0) {
                // Leaves with 126 when the working folder can't be entered and 127 when exec
                // fails. The launcher tests expect neither status, so a broken setup shows up as a
                // mismatch.
                _exit(126);
            }
            // The walk starts at the root, so a folder that is given must be absolute. An empty
            // one has no steps, and the child stays in the test's own working folder.
            for (const auto& step : fs::path(folder).relative_path()) {
                if (chdir(step.c_str()) != 0) {
                    _exit(126);
                }
            }
            if (descriptor >= 0) {
                fexecve(descriptor, argv.data(), envp.data());
            } else {
                execve(program.c_str(), argv.data(), envp.data());
            }
            // Reached only when exec failed. _exit skips the exit handlers and buffered output
            // that the child copied from the test program, which would otherwise run or appear
            // twice.
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        // The close-on-exec flag acted in the child alone; the parent's copy is still open and has
        // to be closed here.
        if (descriptor >= 0) {
            close(descriptor);
        }

        Outcome outcome;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.standardError = readWhole(errors);
        // The stub creates this file as its first act, so its presence shows that Py_BytesMain was
        // reached.
        if (fs::exists(reportPath)) {
            outcome.report = parseReport(readWhole(reportPath));
        }
        return outcome;
    }

    fs::path scratch_;
};

// The caller's variables cover four treatments: PATH is extended, PYTHONPATH removed, PYTHONHOME
// replaced and LANG passed on untouched.
TEST_F(LauncherTest, HandsTheInterpreterTheBundleEnvironmentAndThreeArguments) {
    fs::path executable = makeBundle(scratch_);
    fs::path resources = resourcesOf(executable);
    Outcome outcome = run({.program = executable,
                           .arguments = {executable.string(), "/home/ana/documento.txt", "-v"},
                           .environment = {"PATH=/caller/bin:/usr/bin", "PYTHONPATH=/caller/lib",
                                           "PYTHONHOME=/caller/python", "LANG=pt_BR.UTF-8"}});

    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.standardError, "");
    ASSERT_TRUE(outcome.report);
    const Report& report = *outcome.report;
    // The document path and "-v" given by the caller do not reach the interpreter; the launcher's
    // own two arguments follow the program name.
    EXPECT_EQ(report.arguments, (std::vector<std::string>{executable.string(), "-m", "tavrinel"}));
    EXPECT_TRUE(report.terminated);
    EXPECT_TRUE(report.global) << "the runtime's symbols must serve its extension modules";

    EXPECT_EQ(report.variable("PATH"),
              resources.string() + "/bin:" + kFixedSearchPath + ":/caller/bin:/usr/bin");
    EXPECT_EQ(report.variable("TAVRINEL_WHEELS"), resources.string() + "/wheels");
    EXPECT_EQ(report.variable("TAVRINEL_APP"), executable.string());
    EXPECT_EQ(report.variable("PYTHONNOUSERSITE"), "1");
    EXPECT_EQ(report.variable("PYTHONPATH"), std::nullopt);
    EXPECT_EQ(report.variable("PYTHONHOME"), resources.string() + "/python");
    EXPECT_EQ(report.variable("PYTHONEXECUTABLE"), resources.string() + "/python/bin/python3");
    EXPECT_EQ(report.variable("LANG"), "pt_BR.UTF-8");
}

TEST_F(LauncherTest, SetsTheVariablesInOrder) {
    // New variables join the end of the environment in the order they are set.
    fs::path executable = makeBundle(scratch_);
    // No PATH is given here on purpose. A variable that already exists keeps its place when it is
    // set again, so PATH would not be among the new entries at the end.
    Outcome outcome = run({.program = executable});
    ASSERT_TRUE(outcome.report);
    std::vector<std::string> names = outcome.report->names();
    std::vector<std::string> expected = {"PATH",         "TAVRINEL_WHEELS",
                                         "TAVRINEL_APP", "PYTHONNOUSERSITE",
                                         "PYTHONHOME",   "PYTHONEXECUTABLE"};
    // Guards the iterator arithmetic below, which would step before the start of a shorter list.
    ASSERT_GE(names.size(), expected.size());
    // Only the tail is compared, because the stub's report path and perhaps sanitizer options come
    // first.
    EXPECT_EQ(std::vector<std::string>(names.end() - expected.size(), names.end()), expected);
}

TEST_F(LauncherTest, PutsTheBundleToolsBeforeTheCallersSearchPath) {
    fs::path executable = makeBundle(scratch_);
    std::string own = resourcesOf(executable).string() + "/bin:" + kFixedSearchPath;
    // With the slash this is 3001 bytes, enough to show a caller's path being cut by a buffer of a
    // few hundred or a thousand bytes.
    std::string longPath = "/" + std::string(3000, 'p');

    struct Case {
        const char* name;
        // nullopt leaves PATH out of the environment, while an empty string sets it to nothing.
        // The expected results differ by one trailing colon.
        std::optional<std::string> callers;
        std::string expected;
    };
    const Case cases[] = {
        {"unset: only the fixed entries, no trailing colon", std::nullopt, own},
        {"empty: a lone colon at the end", "", own + ":"},
        {"set: appended after a colon", "/opt/tools/bin:/usr/bin",
         own + ":/opt/tools/bin:/usr/bin"},
        {"long: kept whole", longPath, own + ":" + longPath},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start start{.program = executable};
        if (c.callers) {
            start.environment.push_back("PATH=" + *c.callers);
        }
        Outcome outcome = run(start);
        EXPECT_EQ(outcome.status, 0);
        ASSERT_TRUE(outcome.report);
        EXPECT_EQ(outcome.report->variable("PATH"), c.expected);
    }
}

TEST_F(LauncherTest, PassesTheInterpreterStatusThrough) {
    fs::path executable = makeBundle(scratch_);
    // The stub returns the requested number from Py_BytesMain. 0 and 255 are the ends of the range
    // an exit status can carry.
    for (int status : {0, 3, 255}) {
        Outcome outcome = run({.program = executable,
                               .environment = {"TAVRINEL_STUB_STATUS=" + std::to_string(status)}});
        EXPECT_EQ(outcome.status, status);
        EXPECT_EQ(outcome.standardError, "");
    }
}

// Two paths are told apart here. TAVRINEL_APP keeps the path as started, made absolute by putting
// the working folder in front but with links and dot parts left alone, while PYTHONHOME follows
// the links to the real bundle.
TEST_F(LauncherTest, FindsResourcesThroughLinksButReportsThePathAsStarted) {
    fs::path executable = makeBundle(scratch_ / "Applications");
    fs::path resources = resourcesOf(executable);
    fs::create_directories(scratch_ / "bin");
    fs::create_symlink(executable, scratch_ / "bin" / "tavrinel");

    struct Case {
        const char* name;
        fs::path program;
        fs::path folder;
        std::string reported;
    };
    const Case cases[] = {
        {"a symbolic link",
         scratch_ / "bin" / "tavrinel",
         {},
         (scratch_ / "bin" / "tavrinel").string()},
        {"relative, through the link", "bin/tavrinel", scratch_,
         scratch_.string() + "/bin/tavrinel"},
        {"relative, with dot parts kept", "./../MacOS/Tavrinel", executable.parent_path(),
         executable.parent_path().string() + "/./../MacOS/Tavrinel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = run({.program = c.program, .folder = c.folder});
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.standardError, "");
        ASSERT_TRUE(outcome.report);
        EXPECT_EQ(outcome.report->variable("TAVRINEL_APP"), c.reported);
        EXPECT_EQ(outcome.report->variable("PYTHONHOME"), resources.string() + "/python");
        // The first argument goes through exactly as the caller wrote it, so a relative path stays
        // relative here even though TAVRINEL_APP is absolute.
        EXPECT_EQ(outcome.report->arguments.at(0), c.program.string());
    }
}

TEST_F(LauncherTest, ReportsEachFailureOnOneLineWithStatusOne) {
    struct Case {
        const char* name;
        Library library;
        Resources resources;
        std::string loaderMessage;  // after the library path; empty for the Resources failure
    };
    const Case cases[] = {
        {"Resources missing", Library::Stub, Resources::Missing, ""},
        {"Resources a dangling link", Library::Stub, Resources::DanglingLink, ""},
        {"runtime library missing", Library::Missing, Resources::Present,
         ": cannot open shared object file: No such file or directory"},
        {"runtime library not a library", Library::NotALibrary, Resources::Present,
         ": invalid ELF header"},
        {"symbols bound at load time", Library::WithUnboundSymbol, Resources::Present,
         ": undefined symbol: tavrinelStubUnbound"},
        {"no Py_BytesMain", Library::WithoutEntry, Resources::Present,
         ": undefined symbol: Py_BytesMain"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A numbered folder for each case, since makeBundle can't build twice in the same place.
        fs::path executable =
            makeBundle(scratch_ / std::to_string(index++), c.library, c.resources);
        fs::path library = resourcesOf(executable) / "python" / "lib" / "libpython3.12.so";
        Outcome outcome = run({.program = executable});
        // For the library with the unbound symbol, this status is what tells binding at load time
        // from lazy binding: loaded lazily, its Py_BytesMain would return 0 for the launcher's
        // three arguments.
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.standardError, c.loaderMessage.empty() ? kResourcesMissing
                                                                 : kLoadFailure + library.string() +
                                                                       c.loaderMessage + "\n");
        EXPECT_FALSE(outcome.report);
    }
}

TEST_F(LauncherTest, WorksFromAnyPathTheSystemStartsItFrom) {
    // Lengths about the old 1024-byte buffers and up to the longest path execve takes.
    fs::path longest = makeBundle(folderFor(PATH_MAX - 100, kExecutableInBundle));
    fs::create_symlink(longest, scratch_ / "short-link");
    // An empty tail still has its separator counted, so the folder is 2999 bytes long and the
    // executable's absolute path is 2999 + 1 + 36 = 3036 bytes.
    fs::path deepFolder = folderFor(3000, "");
    makeBundle(deepFolder);

    struct Case {
        std::string name;
        Start start;
        fs::path executable;  // where the bundle really is
    };
    std::vector<Case> cases;
    for (std::size_t length : {1023, 1024, 1025}) {
        fs::path executable = makeBundle(folderFor(length, kExecutableInBundle));
        // Checks folderFor itself. A length off by one would quietly miss the boundary that the
        // case is meant to hit.
        ASSERT_EQ(executable.string().size(), length);
        cases.push_back({std::to_string(length) + " bytes", {.program = executable}, executable});
    }
    cases.push_back({"almost the system's limit", {.program = longest}, longest});
    cases.push_back({"a short link to a long path", {.program = scratch_ / "short-link"}, longest});
    cases.push_back({"relative, long once made absolute",
                     {.program = kExecutableInBundle, .folder = deepFolder},
                     deepFolder / kExecutableInBundle});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = run(c.start);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.standardError, "");
        ASSERT_TRUE(outcome.report);
        // The expected path is a plain join of working folder and program. For the short link it
        // remains the link's own short path, although the bundle found through it lies at the long
        // one.
        const std::string started = c.start.folder.empty()
                                        ? c.start.program.string()
                                        : (c.start.folder / c.start.program).string();
        EXPECT_EQ(outcome.report->variable("TAVRINEL_APP"), started);
        EXPECT_EQ(outcome.report->variable("PYTHONHOME"),
                  resourcesOf(c.executable).string() + "/python");
    }
}

TEST_F(LauncherTest, SaysWhyWhenItCannotFindItself) {
    // A working folder deeper than any path the system resolves, holding a link to a bundle.
    fs::path plain = makeBundle(scratch_ / "plain");
    fs::path deepest = scratch_ / "deep";
    fs::create_directory(deepest);
    {
        // The tree is built by descriptor, one level at a time, because its full path becomes too
        // long to pass to mkdir or open.
        int folder = open(deepest.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        const std::string step(200, 'd');
        // With the usual PATH_MAX of 4096 this makes 20 + 1 = 21 levels of 201 bytes each, 4221 in
        // all, which is past the limit even before the scratch folder is counted.
        for (int i = 0; i < PATH_MAX / 200 + 1; ++i) {
            ASSERT_EQ(mkdirat(folder, step.c_str(), 0700), 0);
            int next = openat(folder, step.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            // The parent is closed once its child is open, so the walk holds one descriptor at a
            // time whatever the depth.
            close(folder);
            ASSERT_GE(next, 0);
            folder = next;
            // Tracks as text the path the descriptors walk down, so that run can later enter it
            // step by step.
            deepest /= step;
        }
        // The link's target is short and absolute, so starting "Tavrinel" from the deepest folder
        // works. What fails is naming that place by an absolute path.
        ASSERT_EQ(symlinkat(plain.c_str(), folder, "Tavrinel"), 0);
        close(folder);
    }

    struct Case {
        const char* name;
        Start start;
        std::string message;
    };
    const Case cases[] = {
        {"relative, beyond the system's limit once made absolute",
         {.program = "Tavrinel", .folder = deepest},
         "Tavrinel: não consegui resolver o caminho do executável: File name too long\n"},
        {"a path that no longer resolves",
         {.program = plain, .throughClosedDescriptor = true},
         "Tavrinel: não consegui resolver o caminho do executável: No such file or directory\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome = run(c.start);
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.standardError, c.message);
        EXPECT_FALSE(outcome.report);
    }
    // std::filesystem cannot remove what it cannot name.
    ASSERT_EQ(std::system(("rm -rf '" + (scratch_ / "deep").string() + "'").c_str()), 0);
}

}  // namespace
