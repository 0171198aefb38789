#include "platform/widgets/BundleMain.h"

#include "platform/intents/PerformCommand.h"

#include <iostream>
#include <optional>
#include <string_view>

namespace widgetkit {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view programName = "TavrinelWidgets";
constexpr std::string_view usage =
    "uso: TavrinelWidgets configurations | timeline <tipo> | snapshot <tipo> [--preview]"
    " | placeholder <tipo> [--family small|medium|large]"
    " | perform <intent> [--<parâmetro> <valor>]...";

// A request that cannot be answered: one line for the caller, exit status 2.
struct UsageError {
    std::string message;
};

struct Request {
    std::string command;
    std::string kind;
    TimelineProviderContext context;
};

std::optional<WidgetFamily> parseFamily(std::string_view text) {
    if (text == "small") {
        return WidgetFamily::systemSmall;
    }
    if (text == "medium") {
        return WidgetFamily::systemMedium;
    }
    if (text == "large") {
        return WidgetFamily::systemLarge;
    }
    return familyNamed(text);
}

Request parseRequest(std::span<const std::string> arguments) {
    if (arguments.empty()) {
        throw UsageError{std::string(usage)};
    }
    Request request{arguments[0], {}, {}};
    if (request.command == "configurations") {
        if (arguments.size() > 1) {
            throw UsageError{"opção inválida: " + arguments[1]};
        }
        return request;
    }
    if (request.command != "timeline" && request.command != "snapshot" &&
        request.command != "placeholder") {
        throw UsageError{"comando desconhecido: " + request.command};
    }
    if (arguments.size() < 2 || arguments[1].starts_with("--")) {
        throw UsageError{"falta o tipo de widget (por exemplo tavrinel.slot.1)"};
    }
    request.kind = arguments[1];
    for (std::size_t i = 2; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        if (option == "--preview" && request.command == "snapshot") {
            request.context.isPreview = true;
        } else if (option == "--family" && i + 1 < arguments.size()) {
            auto family = parseFamily(arguments[++i]);
            if (!family) {
                throw UsageError{"tamanho desconhecido: " + arguments[i]};
            }
            request.context.family = *family;
        } else {
            throw UsageError{"opção inválida: " + option};
        }
    }
    return request;
}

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
        throw std::runtime_error("a entrada não pôde ser escrita em JSON");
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

Json answer(const Request& request, const WidgetConfiguration& widget) {
    if (request.command == "placeholder") {
        return entryJSON(widget.placeholder(request.context));
    }
    if (request.command == "snapshot") {
        auto entry = widget.snapshot(request.context);
        if (!entry) {
            throw std::runtime_error("o provedor não entregou o snapshot");
        }
        return entryJSON(*entry);
    }
    auto timeline = widget.timeline(request.context);
    if (!timeline) {
        throw std::runtime_error("o provedor não entregou a linha do tempo");
    }
    Json entries = Json::array();
    for (const auto& entry : timeline->entries) {
        entries.push_back(entryJSON(entry));
    }
    return Json{{"entries", std::move(entries)}, {"policy", policyJSON(timeline->policy)}};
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

int bundleMain(const WidgetBundleBody& body, const appintents::IntentRegistry* intents,
               std::span<const std::string> arguments, std::ostream& out, std::ostream& err) {
    if (intents && !arguments.empty() && arguments[0] == "perform") {
        return perform(*intents, arguments.subspan(1), err);
    }
    try {
        Request request = parseRequest(arguments);
        auto widgets = body();
        Json result = request.command == "configurations"
                          ? configurationsJSON(widgets)
                          : answer(request, findKind(widgets, request.kind));
        out << result.dump(-1, ' ', false, Json::error_handler_t::strict) << '\n';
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
               char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return bundleMain(body, intents, arguments, std::cout, std::cerr);
}

}  // namespace widgetkit
