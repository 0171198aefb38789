// One timeline read (index and content files read, decoded into records, strict checks done)
// against the bare cost of opening and reading the same two files.

#include "tavrinel/BuildIdentity.h"
#include "timeline/SlotProvider.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A data home whose group container is the bench's data folder (index 2.3 KB, content 1.7 KB),
// removed when the program ends.
class BenchDataHome {
  public:
    BenchDataHome()
        : home_(fs::temp_directory_path() / ("tavrinel-bench-" + std::to_string(::getpid()))) {
        fs::create_directories(home_ / "group-containers");
        container_ = home_ / "group-containers" / tavrinel::build::appGroupIdentifier;
        fs::create_directory_symlink(TAVRINEL_BENCH_DATA, container_);
        ::setenv("XDG_DATA_HOME", home_.c_str(), 1);
    }
    ~BenchDataHome() {
        std::error_code ignored;
        fs::remove_all(home_, ignored);
    }
    const fs::path& container() const { return container_; }

  private:
    fs::path home_;
    fs::path container_;
};

const fs::path& containerRoot() {
    static const BenchDataHome home;
    return home.container();
}

std::string readBare(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    ::fstat(fd, &status);
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    ssize_t count = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return bytes;
}

void BareFileReads(benchmark::State& state) {
    const fs::path index = containerRoot() / "widgets/index.json";
    const fs::path content = containerRoot() / "widgets/clima.json";
    for (auto _ : state) {
        benchmark::DoNotOptimize(readBare(index));
        benchmark::DoNotOptimize(readBare(content));
    }
}
BENCHMARK(BareFileReads);

void TimelineRead(benchmark::State& state) {
    containerRoot();
    tavrinel::SlotProvider provider(1);
    for (auto _ : state) {
        provider.getTimeline({}, [](widgetkit::Timeline<tavrinel::Entry> timeline) {
            if (!timeline.entries.at(0).content) {
                std::abort();  // the fixture must read in full, or the figure means nothing
            }
            benchmark::DoNotOptimize(timeline);
        });
    }
}
BENCHMARK(TimelineRead);

}  // namespace

BENCHMARK_MAIN();
