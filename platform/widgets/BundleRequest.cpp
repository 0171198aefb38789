#include "platform/widgets/BundleRequest.h"

#include <string_view>

namespace widgetkit {
namespace {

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

    bool next() { return ++index_ < arguments_.size(); }
    const std::string& name() const { return arguments_[index_]; }
    const std::string& value() {
        if (index_ + 1 >= arguments_.size()) {
            throw UsageError{"falta o valor de " + arguments_[index_]};
        }
        return arguments_[++index_];
    }

  private:
    std::span<const std::string> arguments_;
    std::size_t index_ = 1;  // the kind
};

void parseRenderOption(Options& options, BundleRequest& request, bool& hasFormat) {
    const std::string& option = options.name();
    if (option == "--appearance") {
        const std::string& value = options.value();
        if (value != "light" && value != "dark") {
            throw UsageError{"aparência desconhecida: " + value};
        }
        request.render.appearance = value == "dark" ? ui::Appearance::dark : ui::Appearance::light;
    } else if (option == "--scale") {
        const std::string& value = options.value();
        if (value != "1" && value != "2" && value != "3") {
            throw UsageError{"escala inválida: " + value + " (1, 2 ou 3)"};
        }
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
            throw UsageError{"formato desconhecido: " + value};
        }
        hasFormat = true;
    } else if (option == "-o") {
        request.output = options.value();
    } else {
        throw UsageError{"opção inválida: " + option};
    }
}

}  // namespace

BundleRequest parseBundleRequest(std::span<const std::string> arguments) {
    if (arguments.empty()) {
        throw UsageError{std::string(bundleUsage)};
    }
    BundleRequest request{.command = arguments[0]};
    if (request.command == "configurations") {
        if (arguments.size() > 1) {
            throw UsageError{"opção inválida: " + arguments[1]};
        }
        return request;
    }
    const bool isRender = request.command == "render";
    if (!isRender && request.command != "timeline" && request.command != "snapshot" &&
        request.command != "placeholder") {
        throw UsageError{"comando desconhecido: " + request.command};
    }
    if (arguments.size() < 2 || arguments[1].starts_with("-")) {
        throw UsageError{"falta o tipo de widget (por exemplo tavrinel.slot.1)"};
    }
    request.kind = arguments[1];
    bool hasFamily = false;
    bool hasFormat = false;
    Options options(arguments);
    while (options.next()) {
        const std::string& option = options.name();
        if (option == "--preview" && (isRender || request.command == "snapshot")) {
            request.context.isPreview = true;
        } else if (option == "--family") {
            const std::string& value = options.value();
            auto family = parseFamily(value);
            if (!family) {
                throw UsageError{"tamanho desconhecido: " + value};
            }
            request.context.family = *family;
            request.render.family = *family;
            hasFamily = true;
        } else if (isRender) {
            parseRenderOption(options, request, hasFormat);
        } else {
            throw UsageError{"opção inválida: " + option};
        }
    }
    if (isRender) {
        if (!hasFamily) {
            throw UsageError{"render precisa de --family"};
        }
        if (!hasFormat) {
            throw UsageError{"render precisa de --format"};
        }
        if (request.output.empty()) {
            throw UsageError{"render precisa de -o (um arquivo, ou - para a saída padrão)"};
        }
        if (request.entryFile && request.context.isPreview) {
            throw UsageError{"--entry e --preview não combinam"};
        }
    }
    return request;
}

}  // namespace widgetkit
