// One timeline read (index and content files read, decoded into records, strict checks done)
// against its floor: opening and reading the same two files and one simdjson parse of each.
// The ratio TimelineRead / FloorReadAndParse, over all their repetitions, is printed at the end.

#include "tavrinel/BuildIdentity.h"
#include "timeline/SlotProvider.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <simdjson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// Time and iterations of each measure, summed over its repetitions: the ratio is of the two
// means, so that it covers every repetition, not the last one.
struct Totals {
    double seconds = 0;
    double iterations = 0;
};
std::map<std::string, Totals> totals;

void record(benchmark::State& state, const std::string& label,
            std::chrono::steady_clock::time_point start) {
    Totals& total = totals[label];
    total.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total.iterations += static_cast<double>(state.iterations());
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

// The least any reader must do: both files read and each parsed once by simdjson's DOM parser
// (the parser the store uses), the parser kept between reads as a reader of one process would.
void FloorReadAndParse(benchmark::State& state) {
    const fs::path index = containerRoot() / "widgets/index.json";
    const fs::path content = containerRoot() / "widgets/clima.json";
    simdjson::dom::parser parser;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const fs::path* file : {&index, &content}) {
            std::string bytes = readBare(*file);
            simdjson::dom::element root;
            if (parser.parse(bytes).get(root) != simdjson::SUCCESS) {
                std::abort();
            }
            benchmark::DoNotOptimize(root);
        }
    }
    record(state, "floor", start);
}
BENCHMARK(FloorReadAndParse);

void TimelineRead(benchmark::State& state) {
    containerRoot();
    tavrinel::SlotProvider provider(1);
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        provider.getTimeline({}, [](widgetkit::Timeline<tavrinel::Entry> timeline) {
            if (!timeline.entries.at(0).content) {
                std::abort();  // the fixture must read in full, or the figure means nothing
            }
            benchmark::DoNotOptimize(timeline);
        });
    }
    record(state, "timeline", start);
}
BENCHMARK(TimelineRead);

}  // namespace

int main(int argc, char** argv) {
    // The machine's speed changes by phases of a second or more, longer than one measure takes:
    // the measures run five times each, interleaved at random, unless the command line says
    // otherwise (a later flag wins).
    std::vector<char*> arguments{argv[0], const_cast<char*>("--benchmark_repetitions=5"),
                                 const_cast<char*>("--benchmark_enable_random_interleaving=true")};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (totals.contains("floor") && totals.contains("timeline")) {
        const auto mean = [](const Totals& total) { return total.seconds / total.iterations; };
        std::printf("timeline read / (read + parse)   %.2f   (goal: at most 1.3)\n",
                    mean(totals["timeline"]) / mean(totals["floor"]));
    }
    return 0;
}
