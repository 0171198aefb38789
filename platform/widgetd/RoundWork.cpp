#include "platform/widgetd/RoundWork.h"

#include "platform/foundation/FileDescriptor.h"
#include "platform/widgetd/PictureFiles.h"

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <system_error>
#include <thread>
#include <tuple>

namespace widgetd {
namespace {

using Json = nlohmann::json;

// The round's files are named relative to the pictures folder, opened once a round: a call
// through the folder's /proc/self/fd path resolves that link again, several times a file.
std::string pictureName(const std::string& id, int scale) {
    return id + "@" + std::to_string(scale) + ".png";
}

std::string linksName(const std::string& id) {
    return id + ".links.json";
}

// The result of a successful answer, or throws with the extension's own message.
Json resultOf(const ExtensionAnswer& answer) {
    if (answer.header["ok"] != true) {
        auto error = answer.header.value("error", std::string("erro sem mensagem"));
        throw std::runtime_error("a extensão recusou o pedido: " + error);
    }
    return answer.header.value("result", Json());
}

struct TimelineAsked {
    std::optional<WidgetTimeline> timeline;
    std::string failure;
};

TimelineAsked askTimeline(ExtensionProcess& extension, const Placement& placement) {
    try {
        auto answer = extension.request(
            {{"command", "timeline"}, {"kind", placement.kind}, {"family", placement.family}});
        auto timeline = parseTimeline(resultOf(answer), secondsNow());
        if (!timeline) {
            return {std::nullopt, "a linha do tempo veio ilegível"};
        }
        return {std::move(timeline), {}};
    } catch (const std::exception& error) {
        return {std::nullopt, error.what()};
    }
}

// Calls `task(index, extension)` for every index below `count`, each time with the first
// extension process free: the round's own on this thread and, when there is a helper and more
// than one task, the helper on a thread of its own, so that two processes work at once on two
// processors. Each task writes only what belongs to its index.
template <typename Task>
void shareOut(std::size_t count, ExtensionProcess& extension, ExtensionProcess* helper,
              const Task& task) {
    std::atomic<std::size_t> next{0};
    auto work = [&](ExtensionProcess& process) {
        for (std::size_t index; (index = next.fetch_add(1)) < count;) {
            task(index, process);
        }
    };
    std::thread second;
    if (helper && count > 1) {
        try {
            second = std::thread(work, std::ref(*helper));
        } catch (const std::system_error&) {
            // No thread to be had (the system's limit reached): this one does it all.
        }
    }
    work(extension);
    if (second.joinable()) {
        second.join();
    }
}

// A widget's part in the round: the entry it shows and the scales it needs drawn.
struct Plan {
    std::size_t job;  // in the outcome's and the input's jobs
    const WidgetTimeline* timeline;
    std::size_t shown;
    std::set<int> scales;
};

// One picture, drawn once for every widget that shows the same entry of one kind and family at
// one scale.
struct Picture {
    const Placement* placement;  // the first widget's: kind and family
    const Json* entry;
    int scale;
    std::vector<const Plan*> plans;
};

Json renderRequest(const Picture& picture, const RenderSettings& settings) {
    return {{"command", "render"},
            {"kind", picture.placement->kind},
            {"family", picture.placement->family},
            {"appearance", settings.appearance},
            {"scale", picture.scale},
            {"entry", *picture.entry}};
}

// What the extension drew for one picture, asked while other pictures may be drawn at once.
struct Drawn {
    double seconds = 0;            // how long the extension took
    const Plan* holder = nullptr;  // the widget whose file the picture was compared with
    ExtensionAnswer answer;
    std::string fingerprint;
    bool unchanged = false;  // the holder's file shows it already: no bytes came
    std::string linksText;
    std::string failure;  // why there is no picture; empty when there is
};

const std::string* fingerprintOf(const RoundInput& input, const Plan& plan, int scale) {
    const auto& known = input.jobs[plan.job].fingerprints;
    auto found = known.find(scale);
    return found == known.end() ? nullptr : &found->second;
}

// Asks for one picture. Any widget's picture at its scale will do for the comparison: when it
// comes out the same, that file is the picture and nothing is encoded.
Drawn requestPicture(ExtensionProcess& extension, const RoundInput& input, const Picture& picture) {
    Drawn drawn;
    for (const Plan* plan : picture.plans) {
        if (fingerprintOf(input, *plan, picture.scale)) {
            drawn.holder = plan;
            break;
        }
    }
    Json request = renderRequest(picture, input.settings);
    if (drawn.holder) {
        request["unless"] = *fingerprintOf(input, *drawn.holder, picture.scale);
    }
    drawn.answer = extension.request(request);
    resultOf(drawn.answer);
    if (!drawn.answer.header.contains("links")) {
        throw std::runtime_error("o desenho veio sem mapa de links");
    }
    const Json& said = drawn.answer.header.value("fingerprint", Json());
    drawn.fingerprint = said.is_string() ? said.get<std::string>() : std::string();
    drawn.unchanged = drawn.holder && drawn.answer.header.value("unchanged", false) &&
                      drawn.fingerprint == request["unless"];
    if (!drawn.unchanged && drawn.answer.bytes.empty()) {
        throw std::runtime_error("o desenho veio sem imagem");
    }
    drawn.linksText = drawn.answer.header["links"].dump();
    if (!parseLinkMap(drawn.linksText)) {
        throw std::runtime_error("o mapa de links veio ilegível");
    }
    return drawn;
}

// Puts a picture in place for each of its widgets: those whose file already shows it are left
// alone, the first other one gets the bytes, the rest a link to its file.
void placePicture(ExtensionProcess& extension, const RoundInput& input, int folder,
                  const Picture& picture, Drawn& drawn,
                  std::map<std::size_t, std::string>& linksTexts, RoundOutcome& outcome) {
    const int scale = picture.scale;
    const std::string& fingerprint = drawn.fingerprint;
    std::optional<std::string> source;
    if (drawn.unchanged) {
        source = pictureName(input.jobs[drawn.holder->job].placement.id, scale);
    }
    std::string bytes = std::move(drawn.answer.bytes);
    for (const Plan* plan : picture.plans) {
        RoundOutcome::Job& job = outcome.jobs[plan->job];
        if (!job.failure.empty()) {
            continue;
        }
        const std::string* known = fingerprintOf(input, *plan, scale);
        if (fingerprint.empty() || !known || *known != fingerprint) {
            const std::string target = pictureName(input.jobs[plan->job].placement.id, scale);
            if (!source || !linkFile(folder, *source, target)) {
                if (bytes.empty()) {
                    // The file that showed it could not be linked: the picture is drawn whole.
                    ++outcome.renderRequests;
                    bytes = extension.request(renderRequest(picture, input.settings)).bytes;
                }
                if (bytes.empty() || !replaceFile(folder, target, bytes)) {
                    job.failure = "não consegui gravar " + (input.pictures / target).string();
                    continue;
                }
                source = target;
            }
            job.changed.insert(scale);
        }
        job.scales.insert(scale);
        if (!fingerprint.empty()) {
            job.fingerprints[scale] = fingerprint;
        }
        // The link map is in points, the same at every scale: the first one drawn is kept.
        linksTexts.try_emplace(plan->job, drawn.linksText);
    }
}

// What each widget shows this round and the scales to draw it at.
Plan planFor(const RoundInput::Job& request, const WidgetTimeline& timeline, std::size_t index,
             RoundOutcome::Job& job) {
    std::size_t shown = timeline.current(secondsNow());
    std::set<int> scales = request.scales;
    job.othersStale = !request.shown || request.shown->entry != shown;
    if (!job.othersStale) {
        std::erase_if(scales, [&](int scale) { return request.shown->scales.contains(scale); });
    }
    return Plan{index, &timeline, shown, std::move(scales)};
}

}  // namespace

std::string drawingKey(const std::string& kind, const std::string& family, int scale) {
    return kind + "\n" + family + "\n" + std::to_string(scale);
}

double secondsNow() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::filesystem::path picturePath(const std::filesystem::path& folder, const std::string& id,
                                  int scale) {
    return folder / (id + "@" + std::to_string(scale) + ".png");
}

std::filesystem::path linksPath(const std::filesystem::path& folder, const std::string& id) {
    return folder / (id + ".links.json");
}

RoundOutcome runRound(ExtensionProcess& extension, ExtensionProcess* helper,
                      const RoundInput& input, const std::atomic<bool>& cancelled) {
    RoundOutcome outcome;
    std::error_code ignored;
    std::filesystem::create_directories(input.pictures, ignored);
    const foundation::FileDescriptor folder(
        ::open(input.pictures.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (input.fetchConfigurations) {
        try {
            outcome.configurations = resultOf(extension.request({{"command", "configurations"}}));
        } catch (const std::exception& error) {
            outcome.configurationsFailure = error.what();
        }
    }
    const std::string terminating = "o widgetd está terminando";

    // Widgets of one kind and family get the same timeline: ask once per round.
    using KindAndFamily = std::pair<std::string, std::string>;
    std::vector<const Placement*> timelinesWanted;
    std::map<KindAndFamily, std::size_t> timelineOf;
    for (const auto& request : input.jobs) {
        if (!request.timeline) {
            const Placement& placement = request.placement;
            auto [found, added] = timelineOf.try_emplace(
                KindAndFamily{placement.kind, placement.family}, timelinesWanted.size());
            if (added) {
                timelinesWanted.push_back(&placement);
            }
        }
    }
    std::vector<TimelineAsked> timelines(timelinesWanted.size());
    std::atomic<int> timelineRequests{0};
    shareOut(timelinesWanted.size(), extension, helper,
             [&](std::size_t index, ExtensionProcess& process) {
                 if (cancelled) {
                     timelines[index].failure = terminating;
                     return;
                 }
                 ++timelineRequests;
                 timelines[index] = askTimeline(process, *timelinesWanted[index]);
             });
    outcome.timelineRequests = timelineRequests;

    // The plans point into the jobs' new timelines: the jobs never move.
    outcome.jobs.reserve(input.jobs.size());
    std::vector<Plan> plans;
    for (std::size_t index = 0; index < input.jobs.size(); ++index) {
        const auto& request = input.jobs[index];
        RoundOutcome::Job& job =
            outcome.jobs.emplace_back(RoundOutcome::Job{.id = request.placement.id});
        if (cancelled) {
            job.failure = terminating;
            continue;
        }
        const WidgetTimeline* timeline = request.timeline ? &*request.timeline : nullptr;
        if (!timeline) {
            const TimelineAsked& asked = timelines[timelineOf.at(
                KindAndFamily{request.placement.kind, request.placement.family})];
            job.newTimeline = asked.timeline;
            job.failure = asked.failure;
            timeline = job.newTimeline ? &*job.newTimeline : nullptr;
        }
        if (timeline) {
            plans.push_back(planFor(request, *timeline, index, job));
        }
    }

    // One picture per kind, family, entry and scale, in the order the widgets first need them.
    std::vector<Picture> pictures;
    std::map<std::tuple<std::string, std::string, std::string, int>, std::size_t> pictureOf;
    for (const Plan& plan : plans) {
        const Placement& placement = input.jobs[plan.job].placement;
        const Json& entry = plan.timeline->entries[plan.shown].entry;
        const std::string entryText = entry.dump();
        for (int scale : plan.scales) {
            auto key = std::make_tuple(placement.kind, placement.family, entryText, scale);
            auto [found, added] = pictureOf.try_emplace(key, pictures.size());
            if (added) {
                pictures.push_back({&placement, &entry, scale, {}});
            }
            pictures[found->second].plans.push_back(&plan);
        }
    }
    // Drawn at once by both processes, the longest first; then put in place one after the
    // other, in order.
    std::vector<std::size_t> longestFirst(pictures.size());
    std::vector<double> expected(pictures.size(), 0);
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        longestFirst[index] = index;
        const Picture& picture = pictures[index];
        auto known = input.drawingTimes.find(
            drawingKey(picture.placement->kind, picture.placement->family, picture.scale));
        if (known != input.drawingTimes.end()) {
            expected[index] = known->second;
        }
    }
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [&](std::size_t a, std::size_t b) { return expected[a] > expected[b]; });
    std::vector<Drawn> drawn(pictures.size());
    std::atomic<int> renderRequests{0};
    shareOut(pictures.size(), extension, helper, [&](std::size_t turn, ExtensionProcess& process) {
        const std::size_t index = longestFirst[turn];
        try {
            if (cancelled) {
                throw std::runtime_error(terminating);
            }
            ++renderRequests;
            const auto start = std::chrono::steady_clock::now();
            drawn[index] = requestPicture(process, input, pictures[index]);
            drawn[index].seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        } catch (const std::exception& error) {
            drawn[index].failure = error.what();
        }
    });
    outcome.renderRequests = renderRequests;
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        if (drawn[index].failure.empty()) {
            const Picture& picture = pictures[index];
            outcome.drawingTimes[drawingKey(picture.placement->kind, picture.placement->family,
                                            picture.scale)] = drawn[index].seconds;
        }
    }
    std::map<std::size_t, std::string> linksTexts;
    for (std::size_t index = 0; index < pictures.size(); ++index) {
        const Picture& picture = pictures[index];
        std::string failure = drawn[index].failure;
        if (failure.empty()) {
            try {
                placePicture(extension, input, folder.get(), picture, drawn[index], linksTexts,
                             outcome);
            } catch (const std::exception& error) {
                failure = error.what();
            }
        }
        if (!failure.empty()) {
            for (const Plan* plan : picture.plans) {
                std::string& jobFailure = outcome.jobs[plan->job].failure;
                if (jobFailure.empty()) {
                    jobFailure = failure;
                }
            }
        }
    }

    std::map<std::string, std::string> linksWritten;  // a link map's text, the file that has it
    for (const Plan& plan : plans) {
        RoundOutcome::Job& job = outcome.jobs[plan.job];
        if (!job.failure.empty()) {
            continue;
        }
        auto text = linksTexts.find(plan.job);
        if (text != linksTexts.end()) {
            job.links = parseLinkMap(text->second);
            const std::string name = linksName(input.jobs[plan.job].placement.id);
            // A new picture with the same links (a changed text, most often) keeps its file.
            const bool sameLinks = input.jobs[plan.job].links == job.links;
            if (!job.changed.empty() && !sameLinks) {
                // Widgets of one picture have one link map: written once, linked for the rest.
                auto written = linksWritten.find(text->second);
                if (written == linksWritten.end() ||
                    !linkFile(folder.get(), written->second, name)) {
                    if (!replaceFile(folder.get(), name, text->second)) {
                        job.failure = "não consegui gravar " + (input.pictures / name).string();
                        continue;
                    }
                    linksWritten.insert_or_assign(text->second, name);
                }
            }
        }
        job.shown = plan.shown;
    }
    return outcome;
}

}  // namespace widgetd
