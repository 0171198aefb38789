// The thumbnailer against a bare libvips call on the same 4000x3000 JPEG and PNG, what starting
// libvips costs a fresh process, and the peak memory of one call.
//
// Time: libvips decodes on worker threads, so besides wall time the thumbnail benchmarks report
// the CPU time of all the process's threads per call (cpu_all_threads_ms), which a busy machine
// disturbs less. Start-up and memory are measured in fresh processes (thumbnail_probe): within
// this one, memory freed by earlier runs would hide each call's peak.
#include "platform/imaging/Thumbnail.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

double processCpuMilliseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    auto milliseconds = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
}

// All-thread CPU time per call of one benchmark run.
class CpuUsage {
  public:
    CpuUsage() : start_(processCpuMilliseconds()) {}
    void report(benchmark::State& state) const {
        state.counters["cpu_all_threads_ms"] =
            (processCpuMilliseconds() - start_) / static_cast<double>(state.iterations());
    }

  private:
    double start_;
};

// The 4000x3000 pictures, made once from a real photograph of the shared test data, stretched
// and given a little grain so that neither encoder sees flat areas.
struct Pictures {
    fs::path folder;
    fs::path jpeg;
    fs::path png;

    Pictures() {
        std::string pattern = (fs::temp_directory_path() / "tavrinel-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        folder = pattern;
        jpeg = folder / "photo-4000x3000.jpg";
        png = folder / "photo-4000x3000.png";

        fs::path source = fs::path(TAVRINEL_TESTDATA_DIR) / "exif-orientation/Landscape_1.jpg";
        VipsImage* photo = vips_image_new_from_file(source.c_str(), nullptr);
        VipsImage* stretched = nullptr;
        VipsImage* grain = nullptr;
        VipsImage* grainy = nullptr;
        VipsImage* picture = nullptr;
        bool made = photo &&
                    vips_resize(photo, &stretched, 4000.0 / photo->Xsize, "vscale",
                                3000.0 / photo->Ysize, nullptr) == 0 &&
                    vips_gaussnoise(&grain, 4000, 3000, "mean", 0.0, "sigma", 6.0, nullptr) == 0 &&
                    vips_add(stretched, grain, &grainy, nullptr) == 0 &&
                    vips_cast(grainy, &picture, VIPS_FORMAT_UCHAR, nullptr) == 0 &&
                    vips_image_write_to_file(picture, jpeg.c_str(), "Q", 90, nullptr) == 0 &&
                    vips_image_write_to_file(picture, png.c_str(), nullptr) == 0;
        for (VipsImage* image : {photo, stretched, grain, grainy, picture}) {
            if (image != nullptr) {
                g_object_unref(image);
            }
        }
        if (!made) {
            throw std::runtime_error(std::string("cannot make pictures: ") + vips_error_buffer());
        }
    }
    ~Pictures() {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

void thumbnailBenchmark(benchmark::State& state, fs::path file, int max) {
    CpuUsage usage;
    for (auto _ : state) {
        auto bitmap = imaging::thumbnail(file, max);
        if (!bitmap) {
            state.SkipWithError("no thumbnail");
            return;
        }
        benchmark::DoNotOptimize(bitmap->pixels.data());
    }
    usage.report(state);
}

// What any caller of libvips does at least: the thumbnail, its pixels computed into memory.
void bareVipsBenchmark(benchmark::State& state, fs::path file, int max) {
    CpuUsage usage;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_thumbnail(file.c_str(), &out, max, "height", max, "size", VIPS_SIZE_DOWN,
                           nullptr) != 0) {
            state.SkipWithError("vips_thumbnail failed");
            return;
        }
        std::size_t size = 0;
        void* pixels = vips_image_write_to_memory(out, &size);
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        g_object_unref(out);
    }
    usage.report(state);
}

// Runs `program` with `arguments` and extra environment entries; returns its standard output
// and sets `seconds` to the wall time from start to exit.
std::string run(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& extraEnvironment, double& seconds) {
    std::vector<std::string> storage{program};
    storage.insert(storage.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : storage) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> environmentStorage(extraEnvironment);
    std::vector<char*> envp;
    for (auto& entry : environmentStorage) {
        envp.push_back(entry.data());
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        envp.push_back(*entry);
    }
    envp.push_back(nullptr);

    int output[2];
    if (::pipe(output) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string text;
    char buffer[256];
    for (ssize_t count; (count = ::read(output[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(output[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return text;
}

// The first thumbnail of a fresh process less the second one: opening and starting libvips.
void startupBenchmark(benchmark::State& state, fs::path file,
                      std::vector<std::string> environment) {
    double first = 0;
    double second = 0;
    for (auto _ : state) {
        double wall = 0;
        std::string output = run(PROBE, {"first-call", file.string()}, environment, wall);
        double firstMs = 0;
        double secondMs = 0;
        if (std::sscanf(output.c_str(), "%lf %lf", &firstMs, &secondMs) != 2) {
            state.SkipWithError("probe gave no timings");
            return;
        }
        first += firstMs;
        second += secondMs;
        state.SetIterationTime((firstMs - secondMs) / 1000.0);
    }
    double iterations = static_cast<double>(state.iterations());
    state.counters["first_call_ms"] = first / iterations;
    state.counters["second_call_ms"] = second / iterations;
}

// How far one call raises the peak resident size of a fresh process in which libvips has
// already made a small thumbnail; `mode` is the probe's "memory" or "bare-memory".
void memoryBenchmark(benchmark::State& state, std::string mode, fs::path file, int max,
                     fs::path warm) {
    double growth = 0;
    for (auto _ : state) {
        double wall = 0;
        std::string output =
            run(PROBE_LINKED, {mode, file.string(), std::to_string(max), warm.string()}, {}, wall);
        state.SetIterationTime(wall);
        growth = std::max(growth, std::atof(output.c_str()));
    }
    state.counters["peak_growth_MB"] = growth;
}

// Starting and ending a program that asks for no thumbnail.
void processBenchmark(benchmark::State& state, std::string program) {
    for (auto _ : state) {
        double wall = 0;
        run(program, {}, {}, wall);
        state.SetIterationTime(wall);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The first thumbnail opens and starts libvips the way the product does; the bare calls
    // below then share that start.
    fs::path hopper = fs::path(TAVRINEL_TESTDATA_DIR) / "image-edge-cases/pillow/hopper.jpg";
    if (!imaging::thumbnail(hopper, 8)) {
        std::fprintf(stderr, "libvips did not start\n");
        return 1;
    }
    Pictures pictures;

    for (int max : {360, 900}) {
        for (auto [format, file] : {std::pair{"jpeg", pictures.jpeg}, {"png", pictures.png}}) {
            std::string suffix = std::string(format) + "_4000x3000/" + std::to_string(max);
            benchmark::RegisterBenchmark(("thumbnail/" + suffix).c_str(), thumbnailBenchmark, file,
                                         max)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("bare_vips_thumbnail/" + suffix).c_str(),
                                         bareVipsBenchmark, file, max)
                ->Unit(benchmark::kMillisecond);
        }
    }
    for (int max : {360, 900}) {
        for (auto [format, file] : {std::pair{"jpeg", pictures.jpeg}, {"png", pictures.png}}) {
            std::string suffix = std::string(format) + "_4000x3000/" + std::to_string(max);
            for (auto [name, mode] : {std::pair{"thumbnail", "memory"}, {"bare", "bare-memory"}}) {
                benchmark::RegisterBenchmark(("memory/" + std::string(name) + "/" + suffix).c_str(),
                                             memoryBenchmark, std::string(mode), file, max, hopper)
                    ->UseManualTime()
                    ->Iterations(3)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::RegisterBenchmark("startup/first_call_extra/heif_module_only", startupBenchmark,
                                 hopper, std::vector<std::string>{})
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    // A VIPSHOME set from outside is respected: libvips then loads every module it finds.
    benchmark::RegisterBenchmark("startup/first_call_extra/all_modules", startupBenchmark, hopper,
                                 std::vector<std::string>{"VIPSHOME=/usr"})
        ->UseManualTime()
        ->Iterations(10)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/process_without_image/libvips_opened_on_demand",
                                 processBenchmark, std::string(PROBE))
        ->UseManualTime()
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("startup/process_without_image/libvips_linked", processBenchmark,
                                 std::string(PROBE_LINKED))
        ->UseManualTime()
        ->Iterations(20)
        ->Unit(benchmark::kMillisecond);

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
