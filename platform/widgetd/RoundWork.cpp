#include "platform/widgetd/RoundWork.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <system_error>
#include <tuple>

namespace widgetd {
namespace {

using Json = nlohmann::json;

// Pictures are a cache, drawn again at the next start if lost: replaced by rename so a reader
// never sees half a file, without the cost of flushing them to the disk.
bool replaceFile(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path temporary = path;
    temporary += ".tmp-" + std::to_string(getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = std::fclose(file) == 0 && written;
    std::error_code error;
    if (written) {
        std::filesystem::rename(temporary, path, error);
    }
    if (!written || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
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

TimelineAsked askTimeline(ExtensionProcess& extension, const Placement& placement,
                          RoundOutcome& outcome) {
    ++outcome.timelineRequests;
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

// Gives `target` the file `source` holds, by a hard link renamed into place; false when the
// folder does not allow it (the caller writes the bytes instead).
bool linkFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary += ".tmp-" + std::to_string(getpid());
    std::error_code error;
    std::filesystem::remove(temporary, error);
    std::filesystem::create_hard_link(source, temporary, error);
    if (error) {
        return false;
    }
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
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

// Draws one picture and puts it in place for each of its widgets: those whose file already shows
// it are left alone, the first other one gets the bytes, the rest a link to its file.
void drawPicture(ExtensionProcess& extension, const RoundInput& input, const Picture& picture,
                 std::map<std::size_t, std::string>& linksTexts, RoundOutcome& outcome) {
    const int scale = picture.scale;
    auto fingerprintOf = [&](const Plan& plan) -> const std::string* {
        const auto& known = input.jobs[plan.job].fingerprints;
        auto found = known.find(scale);
        return found == known.end() ? nullptr : &found->second;
    };
    // Any widget's picture at this scale will do: when it comes out the same, that file is the
    // picture and nothing is encoded.
    const Plan* holder = nullptr;
    for (const Plan* plan : picture.plans) {
        if (fingerprintOf(*plan)) {
            holder = plan;
            break;
        }
    }
    Json request = renderRequest(picture, input.settings);
    if (holder) {
        request["unless"] = *fingerprintOf(*holder);
    }
    ++outcome.renderRequests;
    ExtensionAnswer answer = extension.request(request);
    resultOf(answer);
    if (!answer.header.contains("links")) {
        throw std::runtime_error("o desenho veio sem mapa de links");
    }
    const Json& said = answer.header.value("fingerprint", Json());
    const std::string fingerprint = said.is_string() ? said.get<std::string>() : std::string();
    const bool unchanged =
        holder && answer.header.value("unchanged", false) && fingerprint == request["unless"];
    if (!unchanged && answer.bytes.empty()) {
        throw std::runtime_error("o desenho veio sem imagem");
    }
    std::string linksText = answer.header["links"].dump();
    if (!parseLinkMap(linksText)) {
        throw std::runtime_error("o mapa de links veio ilegível");
    }
    std::optional<std::filesystem::path> source;
    if (unchanged) {
        source = picturePath(input.pictures, input.jobs[holder->job].placement.id, scale);
    }
    std::string bytes = std::move(answer.bytes);
    for (const Plan* plan : picture.plans) {
        RoundOutcome::Job& job = outcome.jobs[plan->job];
        if (!job.failure.empty()) {
            continue;
        }
        const std::string* known = fingerprintOf(*plan);
        if (fingerprint.empty() || !known || *known != fingerprint) {
            std::filesystem::path target =
                picturePath(input.pictures, input.jobs[plan->job].placement.id, scale);
            if (!source || !linkFile(*source, target)) {
                if (bytes.empty()) {
                    // The file that showed it could not be linked: the picture is drawn whole.
                    ++outcome.renderRequests;
                    bytes = extension.request(renderRequest(picture, input.settings)).bytes;
                }
                if (bytes.empty() || !replaceFile(target, bytes)) {
                    job.failure = "não consegui gravar " + target.string();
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
        linksTexts.try_emplace(plan->job, linksText);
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

RoundOutcome runRound(ExtensionProcess& extension, const RoundInput& input,
                      const std::atomic<bool>& cancelled) {
    RoundOutcome outcome;
    std::error_code ignored;
    std::filesystem::create_directories(input.pictures, ignored);
    if (input.fetchConfigurations) {
        try {
            outcome.configurations = resultOf(extension.request({{"command", "configurations"}}));
        } catch (const std::exception& error) {
            outcome.configurationsFailure = error.what();
        }
    }
    // The plans point into the jobs' new timelines: the jobs never move.
    outcome.jobs.reserve(input.jobs.size());
    std::vector<Plan> plans;
    // Widgets of one kind and family get the same timeline: ask once per round.
    std::map<std::pair<std::string, std::string>, TimelineAsked> asked;
    for (std::size_t index = 0; index < input.jobs.size(); ++index) {
        const auto& request = input.jobs[index];
        RoundOutcome::Job& job =
            outcome.jobs.emplace_back(RoundOutcome::Job{.id = request.placement.id});
        if (cancelled) {
            job.failure = "o widgetd está terminando";
            continue;
        }
        const WidgetTimeline* timeline = request.timeline ? &*request.timeline : nullptr;
        if (!timeline) {
            auto key = std::make_pair(request.placement.kind, request.placement.family);
            auto found = asked.find(key);
            if (found == asked.end()) {
                found =
                    asked.emplace(key, askTimeline(extension, request.placement, outcome)).first;
            }
            job.newTimeline = found->second.timeline;
            job.failure = found->second.failure;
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
    std::map<std::size_t, std::string> linksTexts;
    for (const Picture& picture : pictures) {
        try {
            if (cancelled) {
                throw std::runtime_error("o widgetd está terminando");
            }
            drawPicture(extension, input, picture, linksTexts, outcome);
        } catch (const std::exception& error) {
            for (const Plan* plan : picture.plans) {
                std::string& failure = outcome.jobs[plan->job].failure;
                if (failure.empty()) {
                    failure = error.what();
                }
            }
        }
    }

    for (const Plan& plan : plans) {
        RoundOutcome::Job& job = outcome.jobs[plan.job];
        if (!job.failure.empty()) {
            continue;
        }
        auto text = linksTexts.find(plan.job);
        if (text != linksTexts.end()) {
            job.links = parseLinkMap(text->second);
            const auto path = linksPath(input.pictures, input.jobs[plan.job].placement.id);
            if (!job.changed.empty() && !replaceFile(path, text->second)) {
                job.failure = "não consegui gravar " + path.string();
                continue;
            }
        }
        job.shown = plan.shown;
    }
    return outcome;
}

}  // namespace widgetd
