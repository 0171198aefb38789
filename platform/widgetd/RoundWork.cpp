#include "platform/widgetd/RoundWork.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <system_error>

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

void draw(ExtensionProcess& extension, const RoundInput& input, const RoundInput::Job& request,
          const WidgetTimeline& timeline, RoundOutcome::Job& job, RoundOutcome& outcome) {
    const Placement& placement = request.placement;
    std::size_t shown = timeline.current(secondsNow());
    std::set<int> scales = request.scales;
    job.othersStale = !request.shown || request.shown->entry != shown;
    if (!job.othersStale) {
        std::erase_if(scales, [&](int scale) { return request.shown->scales.contains(scale); });
    }
    std::string linksText;
    std::optional<LinkMap> links;
    for (int scale : scales) {
        ++outcome.renderRequests;
        auto answer = extension.request({{"command", "render"},
                                         {"kind", placement.kind},
                                         {"family", placement.family},
                                         {"appearance", input.settings.appearance},
                                         {"scale", scale},
                                         {"entry", timeline.entries[shown].entry}});
        resultOf(answer);
        if (!answer.header.contains("links") || answer.bytes.empty()) {
            throw std::runtime_error("o desenho veio sem imagem ou sem mapa de links");
        }
        // The link map is in points, the same at every scale: the first one drawn is kept.
        if (!links) {
            linksText = answer.header["links"].dump();
            links = parseLinkMap(linksText);
            if (!links) {
                throw std::runtime_error("o mapa de links veio ilegível");
            }
        }
        std::filesystem::path picture = picturePath(input.pictures, placement.id, scale);
        if (!replaceFile(picture, answer.bytes)) {
            throw std::runtime_error("não consegui gravar " + picture.string());
        }
        job.scales.insert(scale);
    }
    if (links && !replaceFile(linksPath(input.pictures, placement.id), linksText)) {
        throw std::runtime_error("não consegui gravar " +
                                 linksPath(input.pictures, placement.id).string());
    }
    job.shown = shown;
    job.links = std::move(links);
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
    // Widgets of one kind and family get the same timeline: ask once per round.
    std::map<std::pair<std::string, std::string>, TimelineAsked> asked;
    for (const auto& request : input.jobs) {
        RoundOutcome::Job job{.id = request.placement.id};
        if (cancelled) {
            job.failure = "o widgetd está terminando";
            outcome.jobs.push_back(std::move(job));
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
            try {
                draw(extension, input, request, *timeline, job, outcome);
            } catch (const std::exception& error) {
                job.failure = error.what();
            }
        }
        outcome.jobs.push_back(std::move(job));
    }
    return outcome;
}

}  // namespace widgetd
