/*
 * Runs the command line of a widget bundle's program, one request a call, or hands standard input
 * and output to the request loop for `serve`. bundleMain settles help and version first, then
 * `perform`, then the program's own commands, and last the built-in requests. Such a request is
 * parsed, answered by answerRequest as JSON or as a picture, and written out. The helpers report
 * trouble by throwing CommandError, so they must run inside the function given to runCommandLine,
 * which supplies the exit status. No state is kept here between calls.
 */
#include "platform/widgets/BundleMain.h"

#include "platform/foundation/CommandError.h"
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

using foundation::CommandError;
using Json = nlohmann::ordered_json;

// The result refers into `widgets`, which must outlive it. The first of two widgets with the same
// kind wins. The list of kinds for the message grows during the search and is complete exactly
// when the search has failed.
const WidgetConfiguration& findKind(const std::vector<WidgetConfiguration>& widgets,
                                    const std::string& kind) {
    std::string kinds;
    for (const auto& widget : widgets) {
        if (widget.kind == kind) {
            return widget;
        }
        kinds += (kinds.empty() ? "" : ", ") + widget.kind;
    }
    throw CommandError::usage("tipo de widget desconhecido: " + foundation::excerpt(kind) +
                              " (os tipos são: " + (kinds.empty() ? "nenhum" : kinds) + ")");
}

// The words that start a command: the system's requests, then the program's own.
std::string commandNames(const BundleProgram& program) {
    std::string names;
    for (auto command : bundleRequestCommands) {
        names += (names.empty() ? "" : ", ") + std::string(command);
    }
    // The same condition under which bundleMain accepts `perform`, so the message offers no
    // command that would be refused.
    if (program.intents) {
        names += ", perform";
    }
    names += ", serve";
    for (const auto& command : program.commands) {
        names += ", " + command.name;
    }
    return names;
}

bool isRequestCommand(const std::string& word) {
    for (auto command : bundleRequestCommands) {
        if (word == command) {
            return true;
        }
    }
    return false;
}

Json entryJSON(const AnyEntry& entry) {
    auto json = entry.json();
    if (!json) {
        throw CommandError::failure("a entrada não pôde ser escrita em JSON");
    }
    // Moved by hand: *json is a part of a local, which a plain return would copy.
    return std::move(*json);
}

// The first two kinds become plain strings and the third an object with the date in seconds since
// 1970: a date of 1700 gives "after" the value 1700. The inner pair begins with a string, so the
// library reads the braces as an object, not an array.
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
    // Starts as an array so that a bundle without widgets is written as [] and not as null. The
    // same holds for the families below.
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
        throw CommandError::failure("o provedor não entregou o snapshot");
    }
    return std::move(*entry);
}

Timeline<AnyEntry> timelineOf(const WidgetConfiguration& widget,
                              const TimelineProviderContext& context) {
    auto timeline = widget.timeline(context);
    // A timeline without entries counts as a failure, which is what lets entryToRender take the
    // front entry without a test.
    if (!timeline || timeline->entries.empty()) {
        throw CommandError::failure("o provedor não entregou a linha do tempo");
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
    // Whatever is neither of the two commands above is answered as a timeline; answerRequest has
    // already dealt with `configurations` and `render`.
    auto timeline = timelineOf(widget, request.context);
    Json entries = Json::array();
    Json dates = Json::array();
    // Both lists grow together, so dates[i] belongs to entries[i]. One entry that cannot be
    // written fails the whole answer, leaving no gap.
    for (const auto& entry : timeline.entries) {
        entries.push_back(entryJSON(entry));
        dates.push_back(entry.date.timeIntervalSince1970);
    }
    return Json{{"entries", std::move(entries)},
                {"dates", std::move(dates)},
                {"policy", policyJSON(timeline.policy)}};
}

// `origin` serves the message alone: it names where the text came from, a file's path or the
// request itself.
AnyEntry decodedEntry(const WidgetConfiguration& widget, std::string_view text,
                      const std::string& origin) {
    auto entry = widget.decodeEntry(text);
    if (!entry) {
        throw CommandError::failure(origin + " não é uma entrada válida");
    }
    return std::move(*entry);
}

// The entry a render draws: the given file's, the gallery snapshot, or the timeline's current
// one.
AnyEntry entryToRender(const BundleRequest& request, const WidgetConfiguration& widget) {
    // The order is the precedence: text in the request wins over a file, a file over the provider,
    // and only then does isPreview choose between snapshot and timeline.
    if (request.entryText) {
        return decodedEntry(widget, *request.entryText, "a entrada dada");
    }
    if (request.entryFile) {
        auto file = foundation::Data::contentsOfFile(*request.entryFile);
        if (!file) {
            throw CommandError::failure("não consegui ler " + *request.entryFile);
        }
        // The view points into `file`, which stays alive until the entry has been decoded.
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
        // Tested after the flush, since a failed write may show only when the buffer goes out.
        if (!out) {
            throw CommandError::failure("não consegui escrever na saída padrão");
        }
        return;
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because the last bytes may fail only now, on a full disk for
    // example, and the destructor would say nothing. A file that could not be opened fails the
    // same test.
    file.close();
    if (!file) {
        throw CommandError::failure("não consegui escrever " + output);
    }
}

}  // namespace

std::string programUsage(const BundleProgram& program) {
    const std::string& name = program.names.program;
    std::string lines = bundleUsage(program.names);
    if (program.intents) {
        lines += name + " perform <intent> [--<parâmetro> <valor>]...\n";
    }
    lines += name + " serve\n";
    for (const auto& command : program.commands) {
        lines += name + " " + (command.synopsis.empty() ? command.name : command.synopsis) + "\n";
    }
    lines += name + " --help | --version\n";
    // "uso: " before the first line, its width before the others.
    std::string text = "uso: ";
    // Each piece takes its newline along: for "a b\nc\n" the first round finds end 3, takes 4
    // characters and goes on at 4. The last line added above ends in a newline, so find succeeds
    // in every round.
    for (std::size_t start = 0; start < lines.size();) {
        const std::size_t end = lines.find('\n', start);
        if (start > 0) {
            text += "     ";
        }
        text += lines.substr(start, end + 1 - start);
        start = end + 1;
    }
    return text;
}

BundleAnswer answerRequest(const WidgetBundleBody& body, const BundleRequest& request) {
    // Held here for the whole call, since `widget` below refers into it.
    auto widgets = body();
    // Concerns the bundle as a whole, so it is answered before a kind is looked up.
    if (request.command == "configurations") {
        return {configurationsJSON(widgets), std::nullopt};
    }
    const auto& widget = findKind(widgets, request.kind);
    if (request.command == "render") {
        AnyEntry entry = entryToRender(request, widget);
        // The null beside the picture is not written: bundleMain looks at the picture first.
        return {nullptr, renderWithLinks(widget, entry, request.render)};
    }
    return {answer(request, widget), std::nullopt};
}

int bundleMain(const BundleProgram& program, std::span<const std::string> arguments,
               std::ostream& out, std::ostream& err) {
    const std::string& name = program.names.program;
    const std::string first = arguments.empty() ? std::string() : arguments[0];
    if (first == "--help" || first == "-h") {
        out << programUsage(program);
        return 0;
    }
    if (first == "--version") {
        out << name << " " << program.names.version << "\n";
        return 0;
    }
    // In a program without intents the word falls through to the program's own commands.
    if (program.intents && first == "perform") {
        // Intents are performed through the registry's own command line.
        return foundation::runCommandLine(name + " perform", err, [&] {
            appintents::performCommand(*program.intents, arguments.subspan(1));
            return 0;
        });
    }
    // Searched before the built-in words, so a program's command named `serve` or `render` takes
    // the place of the built-in one.
    for (const auto& command : program.commands) {
        if (first == command.name) {
            return foundation::runCommandLine(name + " " + command.name, err, [&] {
                return command.run(arguments.subspan(1), out);
            });
        }
    }
    return foundation::runCommandLine(name, err, [&] {
        if (first == "serve") {
            if (arguments.size() > 1) {
                throw CommandError::usage("opção desconhecida: " +
                                          foundation::excerpt(arguments[1]));
            }
            // The loop works on the C streams directly; `out` is not used for it.
            return serveRequests(program.body, program.names, stdin, stdout);
        }
        if (first.empty()) {
            throw CommandError::usage("falta o comando (" + commandNames(program) + "; veja " +
                                      name + " --help)");
        }
        if (!isRequestCommand(first)) {
            throw CommandError::usage("comando desconhecido: " + first + " (os comandos são: " +
                                      commandNames(program) + "; veja " + name + " --help)");
        }
        BundleRequest request = parseBundleRequest(arguments, program.names);
        BundleAnswer answered = answerRequest(program.body, request);
        if (answered.picture) {
            writeOutput(request.output, answered.picture->bytes, out);
        } else {
            // Indent -1 writes everything on one line, and newlines inside strings are escaped, so
            // an answer is exactly one line. With strict, text that is not valid UTF-8 throws
            // instead of going out altered.
            out << answered.json.dump(-1, ' ', false, Json::error_handler_t::strict) << '\n';
        }
        // Without the flush and the test, output lost in the buffer would still end in status 0.
        out.flush();
        if (!out) {
            throw CommandError::failure("não consegui escrever na saída padrão");
        }
        return 0;
    });
}

int bundleMain(const BundleProgram& program, int argc, char** argv) {
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return bundleMain(program, arguments, std::cout, std::cerr);
}

}  // namespace widgetkit
