/*
 * Examines a plugin's index entry and content record and appends a finding, in Portuguese, for
 * each problem that changes or spoils what the widget draws. A finding carries a severity, the
 * file concerned and a JSON pointer to the value. Callers own the output vector, and the checks
 * only add to it, so findings from several calls accumulate in call order. Images that cannot be
 * opened or decoded are errors; the other findings are warnings, since the widget still draws with
 * a substitute or without the faulty part. The contrast check is a separate call that skips
 * accents it cannot parse.
 */
#include "validation/Checks.h"

#include "platform/imaging/Thumbnail.h"
#include "platform/ui/raster/SymbolCatalog.h"
#include "store/Store.h"
#include "timeline/SlotConfiguration.h"
#include "validation/Contrast.h"
#include "views/Palette.h"
#include "views/TextRules.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace tavrinel::validation {
namespace {

// The longest side the media layout asks of an image: a picture that gives a thumbnail at this
// size gives one at any size the widgets ask.
constexpr int largestThumbnail = 900;

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The prefix in at locates the object holding the accent: checkContent passes an empty one, which
// gives "/accent", while checkIndexEntry passes the entry's own pointer.
void checkAccent(const std::optional<std::string>& accent, const std::string& file,
                 const std::string& at, std::vector<Finding>& out) {
    if (!accent) {
        return;
    }
    if (auto fault = colorTextFault(*accent)) {
        out.push_back({Severity::warning, file, at + "/accent",
                       quoted(*accent) + " " + *fault + ": o widget usa o azul cobalto"});
    }
}

// Each phrase is the middle of a sentence: checkImage puts the quoted image name before it and the
// consequence after it, so a new phrase must start with a verb and end without a full stop.
std::string refusalText(imaging::ThumbnailRefusal refusal) {
    switch (refusal) {
        case imaging::ThumbnailRefusal::unreadable:
            return "não pôde ser lida (não é um arquivo comum, ou está vazia)";
        case imaging::ThumbnailRefusal::notAPicture:
            return "não é uma imagem num formato lido aqui (JPEG, PNG, GIF, WebP, TIFF, HEIF)";
        case imaging::ThumbnailRefusal::tooManyPixels:
            // Whole millions, with any remainder cut off by the integer division.
            return "é grande demais: mais de " +
                   std::to_string(imaging::maxImagePixels / 1'000'000) + " milhões de pixels";
        case imaging::ThumbnailRefusal::beyondDecodeBudget:
            // Shifting right by 20 bits turns bytes into whole MiB.
            return "é grande demais para decodificar inteira (mais de " +
                   std::to_string(imaging::maxFullDecodeBytes >> 20) +
                   " MiB): salve-a menor, ou como JPEG sem progressivo";
        case imaging::ThumbnailRefusal::damaged:
            return "está danificada (truncada ou corrompida)";
    }
    // Reached only by a value outside the cases above; having no default lets a compiler warn when
    // a new enumerator is not handled.
    return "não pôde ser decodificada";
}

// Reports at most one finding per image, testing in order for an empty name, a file that cannot be
// opened and a picture that cannot be decoded. Each early return keeps the later tests from
// running on a name that has already failed.
void checkImage(const std::string& name, const WidgetsFolder& widgets, const std::string& file,
                std::vector<Finding>& out) {
    const std::string notDrawn = ": o widget não desenha imagem";
    if (name.empty()) {
        out.push_back({Severity::warning, file, "/image", "\"image\" está vazio" + notDrawn});
        return;
    }
    auto image = widgets.openItem(name);
    if (!image) {
        // The widgets open names only inside their folder; the same name taken as a plain path
        // tells an image that is there but out of reach from one that is not there at all.
        std::error_code error;
        auto root = Store::root();
        // Joining with an absolute name discards the root and the folder, and exists follows
        // links, so the names the folder refuses can still be found here. The overload taking an
        // error code does not throw; a lookup that fails is reported as a missing image.
        bool existsElsewhere =
            root && std::filesystem::exists(*root / "widgets" / name, error) && !error;
        out.push_back(
            {Severity::error, file, "/image",
             "a imagem " + quoted(name) +
                 (existsElsewhere ? " fica fora de widgets/ (por \"..\", um caminho absoluto ou um "
                                    "link)"
                                  : " não existe em widgets/") +
                 notDrawn});
        return;
    }
    // Read only when no thumbnail comes back, to explain why.
    imaging::ThumbnailRefusal refusal{};
    if (!imaging::thumbnail(image.get(), largestThumbnail, refusal)) {
        out.push_back({Severity::error, file, "/image",
                       "a imagem " + quoted(name) + " " + refusalText(refusal) + notDrawn});
    }
}

void checkSymbols(const WidgetContent& content, const std::string& file,
                  std::vector<Finding>& out) {
    if (!content.actions) {
        return;
    }
    for (std::size_t i = 0; i < content.actions->size(); ++i) {
        const auto& symbol = (*content.actions)[i].symbol;
        // An absent or empty symbol is accepted without a finding. The pointer counts from zero,
        // so an unknown symbol on the second action is reported at "/actions/1/symbol".
        if (symbol && !symbol->empty() && !ui::raster::SymbolCatalog::glyphs(*symbol)) {
            out.push_back(
                {Severity::warning, file, "/actions/" + std::to_string(i) + "/symbol",
                 "o símbolo " + quoted(*symbol) + " não tem desenho: o botão aparece sem ícone"});
        }
    }
}

// Rounded down, so that a ratio just under the minimum never reads as the minimum itself.
std::string ratioText(double ratio) {
    // A ratio of 2.96 becomes 29.6, then 29, and reads "2,9:1", where rounding to nearest would
    // have shown "3,0:1". The comma is the Portuguese decimal mark.
    const long tenths = std::lround(std::floor(ratio * 10));
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + ":1";
}

bool hasText(const std::optional<std::string>& text) {
    return text && !text->empty();
}

}  // namespace

// Gives the path as findings show it, relative to the store's root; checkImage does not use it to
// open anything.
std::string widgetsPath(const std::string& name) {
    return "widgets/" + name;
}

// Recognises sizes through the same familyOfSize the gallery uses, so the two cannot disagree
// about a word. With "small" and "huge" there is one finding, at /sizes/1; with "huge" alone there
// are two, the second for the whole list.
void checkIndexEntry(const PluginInfo& info, const std::string& at, std::vector<Finding>& out) {
    const std::string file = widgetsPath("index.json");
    checkAccent(info.accent, file, at, out);
    // Absent sizes are normal and mean the defaults, but a list that is present and empty goes on
    // to the warning at the end.
    if (!info.sizes) {
        return;
    }
    bool anyKnown = false;
    for (std::size_t i = 0; i < info.sizes->size(); ++i) {
        const std::string& size = (*info.sizes)[i];
        if (slotConfiguration::familyOfSize(size)) {
            anyKnown = true;
            continue;
        }
        out.push_back(
            {Severity::warning, file, at + "/sizes/" + std::to_string(i),
             quoted(size) + " não é um tamanho (small, medium ou large): a galeria o ignora"});
    }
    if (!anyKnown) {
        out.push_back({Severity::warning, file, at + "/sizes",
                       "nenhum tamanho reconhecido: a galeria oferece os três"});
    }
}

// Compares the content with the index entry it belongs to, then checks its own values. A plugin id
// that differs or a closed state does not stop the remaining checks, so one call can report
// several problems.
void checkContent(const PluginInfo& info, const WidgetContent& content,
                  const WidgetsFolder& widgets, std::vector<Finding>& out) {
    const std::string file = widgetsPath(info.id + ".json");
    if (content.plugin != info.id) {
        out.push_back({Severity::warning, file, "/plugin",
                       quoted(content.plugin) + " difere do id do plugin no índice (" +
                           quoted(info.id) + "): o conteúdo é usado mesmo assim"});
    }
    // Holds for both an absent value and an explicit false, because an empty optional never equals
    // true; the message then tells the two apart.
    if (content.running != true) {
        out.push_back({Severity::warning, file, "/running",
                       std::string(content.running ? "\"running\" é false" : "falta \"running\"") +
                           ": o widget mostra o estado fechado"});
    }
    checkAccent(content.accent, file, "", out);
    if (content.image) {
        checkImage(*content.image, widgets, file, out);
    }
    checkSymbols(content, file, out);
}

}  // namespace tavrinel::validation

namespace tavrinel::validation {

// Warns when the accent the widget would use is hard to read on buttons or under the badge.
// Accents that do not parse are passed over here, since checkAccent reports them. With both a
// warning for buttons in each appearance and one for the badge, a single accent can give three
// findings.
void checkAccentContrast(const PluginInfo& info, const std::string& at,
                         const WidgetContent& content, std::vector<Finding>& out) {
    // The same choice as the widget's: a content's accent that reads wins over the index's.
    std::string accent;
    // File and pointer are set together with the accent, so a warning leads to the record that
    // supplied the colour, even when an unreadable content accent made the index's one win.
    std::string file;
    std::string pointer;
    if (content.accent && !colorTextFault(*content.accent)) {
        accent = *content.accent;
        file = widgetsPath(info.id + ".json");
        pointer = "/accent";
    } else if (info.accent && !colorTextFault(*info.accent)) {
        accent = *info.accent;
        file = widgetsPath("index.json");
        pointer = at + "/accent";
    } else {
        return;  // the default accent is made to read in both appearances
    }
    if (asciiLowercased(accent) == "#2747c8") {
        return;  // the product's own colour, drawn as the adaptive default however spelt
    }
    const ui::Color colour = colorFromHex(accent, cobalt());
    const std::string named = "\"" + accent + "\"";
    if (content.actions && !content.actions->empty()) {
        // Buttons are the accent over a faint wash of itself on the card.
        for (auto [appearance, name] : {std::pair{ui::Appearance::light, "claro"},
                                        std::pair{ui::Appearance::dark, "escuro"}}) {
            const ui::RGBA text = colour.resolve(appearance);
            const ui::RGBA card = glaze().resolve(appearance);
            // The wash is the accent at 12% opacity laid over the card's colour, and the ratio is
            // taken against that blend rather than the bare card.
            const ui::RGBA button = over(colour.opacity(0.12).resolve(appearance), card);
            const double ratio = contrastRatio(text, button);
            if (ratio < minimumTextContrast) {
                out.push_back({Severity::warning, file, pointer,
                               std::string("a cor ") + named + " tem contraste " +
                                   ratioText(ratio) + " no cartão " + name +
                                   " (mínimo 3:1): rótulos e símbolos dos botões ficam "
                                   "difíceis de ler"});
            }
        }
    }
    // Measured whether or not there are buttons, because white badge text lies on the full accent
    // and can fail where button labels pass: a pale colour may read well on the dark card yet hide
    // white text.
    if (hasText(content.badge)) {
        const ui::RGBA background = colour.resolve(ui::Appearance::light);
        const double ratio =
            contrastRatio(ui::Color::white().resolve(ui::Appearance::light), background);
        if (ratio < minimumTextContrast) {
            out.push_back({Severity::warning, file, pointer,
                           std::string("o texto branco do selo sobre ") + named +
                               " tem contraste " + ratioText(ratio) +
                               " nas aparências clara e escura (mínimo 3:1): fica difícil de ler"});
        }
    }
}

}  // namespace tavrinel::validation
