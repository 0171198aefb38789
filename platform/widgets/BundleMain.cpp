#include "platform/widgets/BundleMain.h"

#include "platform/foundation/Data.h"
#include "platform/intents/PerformCommand.h"
#include "platform/widgets/BundleRequest.h"
#include "platform/widgets/ServeLoop.h"
#include "platform/widgets/WidgetRenderer.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string_view>

namespace widgetkit {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view programName = "TavrinelWidgets";

// A request that was understood but could not be carried out: exit status 1.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const WidgetConfiguration& findKind(const std::vector<WidgetConfiguration>& widgets,
                                    const std::string& kind) {
    for (const auto& widget : widgets) {
        if (widget.kind == kind) {
            return widget;
        }
    }
    throw UsageError{"tipo de widget desconhecido: " + kind};
}

Json entryJSON(const AnyEntry& entry) {
    auto json = entry.json();
    if (!json) {
        throw Failure("a entrada não pôde ser escrita em JSON");
    }
    return std::move(*json);
}

Json policyJSON(const TimelineReloadPolicy& policy) {
    switch (policy.kind()) {
        case TimelineReloadPolicy::Kind::atEnd:
            return "atEnd";
        case TimelineReloadPolicy::Kind::never:
            return "never";
        case TimelineReloadPolicy::Kind::after:
            return Json{{"after", policy.date().timeIntervalSince1970}};
    }
    return nullptr;
}

Json configurationsJSON(const std::vector<WidgetConfiguration>& widgets) {
    Json list = Json::array();
    for (const auto& widget : widgets) {
        Json families = Json::array();
        for (auto family : widget.supportedFamilies) {
            families.push_back(name(family));
        }
        list.push_back(Json{{"kind", widget.kind},
                            {"displayName", widget.displayName},
                            {"description", widget.description},
                            {"supportedFamilies", std::move(families)},
                            {"contentMarginsDisabled", widget.contentMarginsDisabled}});
    }
    return list;
}

AnyEntry snapshotEntry(const WidgetConfiguration& widget, const TimelineProviderContext& context) {
    auto entry = widget.snapshot(context);
    if (!entry) {
        throw Failure("o provedor não entregou o snapshot");
    }
    return std::move(*entry);
}

Timeline<AnyEntry> timelineOf(const WidgetConfiguration& widget,
                              const TimelineProviderContext& context) {
    auto timeline = widget.timeline(context);
    if (!timeline || timeline->entries.empty()) {
        throw Failure("o provedor não entregou a linha do tempo");
    }
    return std::move(*timeline);
}

// The dates are the entries' own, in seconds since 1970, beside the entries as they wrote
// themselves: a host schedules them without knowing the entry's format.
Json answer(const BundleRequest& request, const WidgetConfiguration& widget) {
    if (request.command == "placeholder") {
        return entryJSON(widget.placeholder(request.context));
    }
    if (request.command == "snapshot") {
        return entryJSON(snapshotEntry(widget, request.context));
    }
    auto timeline = timelineOf(widget, request.context);
    Json entries = Json::array();
    Json dates = Json::array();
    for (const auto& entry : timeline.entries) {
        entries.push_back(entryJSON(entry));
        dates.push_back(entry.date.timeIntervalSince1970);
    }
    return Json{{"entries", std::move(entries)},
                {"dates", std::move(dates)},
                {"policy", policyJSON(timeline.policy)}};
}

AnyEntry decodedEntry(const WidgetConfiguration& widget, std::string_view text,
                      const std::string& origin) {
    auto entry = widget.decodeEntry(text);
    if (!entry) {
        throw Failure(origin + " não é uma entrada válida");
    }
    return std::move(*entry);
}

// The entry a render draws: the given file's, the gallery snapshot, or the timeline's current
// one.
AnyEntry entryToRender(const BundleRequest& request, const WidgetConfiguration& widget) {
    if (request.entryText) {
        return decodedEntry(widget, *request.entryText, "a entrada dada");
    }
    if (request.entryFile) {
        auto file = foundation::Data::contentsOfFile(*request.entryFile);
        if (!file) {
            throw Failure("não consegui ler " + *request.entryFile);
        }
        return decodedEntry(widget, file->view(), *request.entryFile);
    }
    if (request.context.isPreview) {
        return snapshotEntry(widget, request.context);
    }
    return std::move(timelineOf(widget, request.context).entries.front());
}

void writeOutput(const std::string& output, const std::string& bytes, std::ostream& out) {
    if (output == "-") {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            throw Failure("não consegui escrever na saída padrão");
        }
        return;
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        throw Failure("não consegui escrever " + output);
    }
}

// Intents are performed through the registry's own command line.
int perform(const appintents::IntentRegistry& intents, std::span<const std::string> arguments,
            std::ostream& err) {
    std::vector<const char*> words;
    for (const auto& argument : arguments) {
        words.push_back(argument.c_str());
    }
    return appintents::performCommand(intents, static_cast<int>(words.size()), words.data(), err);
}

}  // namespace

BundleAnswer answerRequest(const WidgetBundleBody& body, const BundleRequest& request) {
    auto widgets = body();
    if (request.command == "configurations") {
        return {configurationsJSON(widgets), std::nullopt};
    }
    const auto& widget = findKind(widgets, request.kind);
    if (request.command == "render") {
        AnyEntry entry = entryToRender(request, widget);
        return {nullptr, renderWithLinks(widget, entry, request.render)};
    }
    return {answer(request, widget), std::nullopt};
}

int bundleMain(const WidgetBundleBody& body, const appintents::IntentRegistry* intents,
               std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
               std::span<const BundleCommand> commands) {
    if (intents && !arguments.empty() && arguments[0] == "perform") {
        return perform(*intents, arguments.subspan(1), err);
    }
    for (const auto& command : commands) {
        if (!arguments.empty() && arguments[0] == command.name) {
            return command.run(arguments.subspan(1), out, err);
        }
    }
    if (!arguments.empty() && arguments[0] == "serve") {
        if (arguments.size() > 1) {
            err << programName << ": opção inválida: " << arguments[1] << '\n';
            return 2;
        }
        return serveRequests(body, stdin, stdout);
    }
    try {
        BundleRequest request = parseBundleRequest(arguments);
        BundleAnswer answered = answerRequest(body, request);
        if (answered.picture) {
            writeOutput(request.output, answered.picture->bytes, out);
        } else {
            out << answered.json.dump(-1, ' ', false, Json::error_handler_t::strict) << '\n';
        }
        out.flush();
        return out ? 0 : 1;
    } catch (const UsageError& error) {
        err << programName << ": " << error.message << '\n';
        return 2;
    } catch (const std::exception& error) {
        err << programName << ": " << error.what() << '\n';
        return 1;
    }
}

int bundleMain(const WidgetBundleBody& body, const appintents::IntentRegistry* intents, int argc,
               char** argv, std::span<const BundleCommand> commands) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return bundleMain(body, intents, arguments, std::cout, std::cerr, commands);
}

}  // namespace widgetkit
