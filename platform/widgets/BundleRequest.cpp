/*
 * Turns the words of a request into a BundleRequest, or throws a usage error at the first problem
 * it meets. parseBundleRequest takes the command and the kind by position, then walks the
 * remaining words with an Options cursor; its loop handles `--preview` and `--family` itself and
 * passes the rest to parseRenderOption when the command is render. What render requires is checked
 * after that walk, so options may come in any order. The kind is stored without being looked up.
 */
#include "platform/widgets/BundleRequest.h"

#include <string_view>

namespace widgetkit {
namespace {

using foundation::CommandError;

// Any other text is left to familyNamed; an empty result becomes the "tamanho desconhecido" error
// in parseBundleRequest.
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

// Walks the options after the kind, each with its value when it takes one.
class Options {
  public:
    explicit Options(std::span<const std::string> arguments) : arguments_(arguments) {}

    // Must be called before the first name(): the index starts on the kind, at 1, so the first
    // call lands on word 2.
    bool next() { return ++index_ < arguments_.size(); }
    const std::string& name() const { return arguments_[index_]; }
    // Moves onto the next word and takes it whatever it looks like, which is what lets `-o -`
    // work; `--scale --preview` therefore fails as a bad scale. References from name() stay valid,
    // since they point into the arguments and not at the cursor.
    const std::string& value() {
        if (index_ + 1 >= arguments_.size()) {
            throw CommandError::usage("falta o valor de " +
                                      foundation::excerpt(arguments_[index_]));
        }
        return arguments_[++index_];
    }

  private:
    std::span<const std::string> arguments_;
    std::size_t index_ = 1;  // the kind
};

// Gets only what the caller's loop did not take. hasFormat tells the caller that a format was
// given, which the stored format alone would not show.
void parseRenderOption(Options& options, BundleRequest& request, bool& hasFormat) {
    const std::string& option = options.name();
    if (option == "--appearance") {
        const std::string& value = options.value();
        if (value != "light" && value != "dark") {
            throw CommandError::usage("aparência desconhecida: " + foundation::excerpt(value));
        }
        request.render.appearance = value == "dark" ? ui::Appearance::dark : ui::Appearance::light;
    } else if (option == "--scale") {
        const std::string& value = options.value();
        if (value != "1" && value != "2" && value != "3") {
            throw CommandError::usage("escala inválida: " + foundation::excerpt(value) +
                                      " (1, 2 ou 3)");
        }
        // The check above leaves exactly one digit, so '3' - '0' gives 3.
        request.render.scale = value[0] - '0';
    } else if (option == "--entry") {
        request.entryFile = options.value();
    } else if (option == "--format") {
        const std::string& value = options.value();
        if (value == "png") {
            request.render.format = RenderFormat::png;
        } else if (value == "svg") {
            request.render.format = RenderFormat::svg;
        } else if (value == "tree") {
            request.render.format = RenderFormat::tree;
        } else {
            throw CommandError::usage("formato desconhecido: " + foundation::excerpt(value));
        }
        hasFormat = true;
    } else if (option == "-o") {
        request.output = options.value();
    } else {
        throw CommandError::usage("opção desconhecida: " + foundation::excerpt(option));
    }
}

}  // namespace

std::string bundleUsage(const BundleNames& names) {
    // The last line continues render's, indented to fall under `<tipo>`: the program's name plus
    // the 8 characters of " render ", so 12 spaces for a name of 4 letters.
    const std::string& program = names.program;
    return program + " configurations\n" + program +
           " timeline <tipo> [--family small|medium|large]\n" + program +
           " snapshot <tipo> [--family small|medium|large] [--preview]\n" + program +
           " placeholder <tipo> [--family small|medium|large]\n" + program +
           " render <tipo> --family small|medium|large --format png|svg|tree -o SAÍDA\n" +
           std::string(program.size() + 8, ' ') +
           "[--appearance light|dark] [--scale 1|2|3] [--preview] [--entry ARQUIVO]\n";
}

BundleRequest parseBundleRequest(std::span<const std::string> arguments, const BundleNames& names) {
    if (arguments.empty()) {
        throw CommandError::usage("falta o comando");
    }
    BundleRequest request{.command = arguments[0]};
    if (request.command == "configurations") {
        if (arguments.size() > 1) {
            throw CommandError::usage("opção desconhecida: " + foundation::excerpt(arguments[1]));
        }
        return request;
    }
    const bool isRender = request.command == "render";
    if (!isRender && request.command != "timeline" && request.command != "snapshot" &&
        request.command != "placeholder") {
        throw CommandError::usage("comando desconhecido: " + foundation::excerpt(request.command));
    }
    // A word starting with a dash is an option, not a kind, so `timeline --family small` reports
    // the missing kind rather than a widget called "--family".
    if (arguments.size() < 2 || arguments[1].starts_with("-")) {
        throw CommandError::usage("falta o tipo de widget (por exemplo " + names.exampleKind + ")");
    }
    request.kind = arguments[1];
    bool hasFamily = false;
    bool hasFormat = false;
    Options options(arguments);
    while (options.next()) {
        const std::string& option = options.name();
        // With timeline or placeholder this condition fails and `--preview` ends in the unknown
        // option error below.
        if (option == "--preview" && (isRender || request.command == "snapshot")) {
            request.context.isPreview = true;
        } else if (option == "--family") {
            const std::string& value = options.value();
            auto family = parseFamily(value);
            if (!family) {
                throw CommandError::usage("tamanho desconhecido: " + foundation::excerpt(value));
            }
            // The family is kept in two places, for the provider and for the renderer, and both
            // must agree. A repeated `--family` overwrites both.
            request.context.family = *family;
            request.render.family = *family;
            hasFamily = true;
        } else if (isRender) {
            parseRenderOption(options, request, hasFormat);
        } else {
            throw CommandError::usage("opção desconhecida: " + foundation::excerpt(option));
        }
    }
    if (isRender) {
        // The context's family defaults to medium, so only the flag can tell a missing `--family`
        // from a chosen one.
        if (!hasFamily) {
            throw CommandError::usage("render precisa de --family");
        }
        if (!hasFormat) {
            throw CommandError::usage("render precisa de --format");
        }
        // An empty value after `-o` counts as none.
        if (request.output.empty()) {
            throw CommandError::usage(
                "render precisa de -o (um arquivo, ou - para a saída padrão)");
        }
        if (request.entryFile && request.context.isPreview) {
            throw CommandError::usage("--entry e --preview não combinam");
        }
    }
    return request;
}

}  // namespace widgetkit
