/*
 * Runs the extension program's `validate` command as a separate process over a temporary data
 * home, and checks its exit status, its JSON report and its text output. Most tests start from one
 * good folder; a table then changes one file per case and expects exactly one finding, with its
 * slot, severity, pointer and whole message. The other tests cover the position of syntax errors,
 * a folder where nothing was published, refused arguments, the shipped examples and the Python
 * demo host. The exit status is 0 without errors, 1 with an error and 2 for refused arguments.
 */
#include "tests/support/HostileImages.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
namespace fs = std::filesystem;
namespace hostile = testsupport::hostile;

// Both paths are macros set when the tests are built: the program to run, and the source tree
// whose examples are copied.
const std::string extension = TAVRINEL_EXTENSION_PATH;
const fs::path sourceDir = TAVRINEL_SOURCE_DIR;

// One plugin in slot 1 whose content shows as meant: each case below breaks one thing of it.
const std::string goodIndex =
    R"({"plugins":[{"id":"clima","slot":1,"name":"Clima","accent":"#2747c8","sizes":["small"]}]})";
// The parts have to agree with each other and with the folder: "plugin" repeats the id in the
// index, and "image" is the name under which publishGoodFolder() copies the picture. Otherwise the
// good folder would have findings of its own.
const std::string goodContent =
    R"({"plugin":"clima","running":true,"title":"22°","image":"capa.jpg",)"
    R"("actions":[{"id":"atualizar","title":"Atualizar","symbol":"arrow.clockwise"}]})";

// The tests unpack this as [status, report], so the order of the members matters.
struct Validation {
    int exitStatus;
    json report;
};

class ValidateCommandTest : public ::testing::Test {
  protected:
    // Needs a folder without capa.jpg, because copy_file fails when the target exists. The JSON
    // files go first, since copy_file does not create the widgets folder either.
    void publishGoodFolder() const {
        group.write("widgets/index.json", goodIndex);
        group.write("widgets/clima.json", goodContent);
        fs::copy_file(sourceDir / "examples/widgets/capa-elis-tom.jpg",
                      group.root() / "widgets/capa.jpg");
    }

    // XDG_DATA_HOME sends the program to this test's temporary folder instead of the user's own
    // data.
    testsupport::ProgramResult run(const std::vector<std::string>& arguments) const {
        return testsupport::runProgram(extension, arguments,
                                       {{"XDG_DATA_HOME", group.dataHome().string()}});
    }

    // Even for a broken folder the report goes to standard output and standard error stays empty.
    // Output that is not JSON makes parse() throw, which fails the test.
    Validation validate() const {
        auto result = run({"validate", "--json"});
        EXPECT_EQ(result.standardError, "");
        return {result.exitStatus, json::parse(result.standardOutput)};
    }

    testsupport::TemporaryAppGroup group;
};

// Every finding of a report, each with the slot it is under (0 for the group and index).
std::vector<std::pair<int, json>> allFindings(const json& report) {
    std::vector<std::pair<int, json>> found;
    for (const auto& finding : report["findings"]) {
        // Slots are numbered from 1, so 0 cannot be mistaken for one of them.
        found.emplace_back(0, finding);
    }
    for (const auto& slot : report["slots"]) {
        for (const auto& finding : slot["findings"]) {
            found.emplace_back(slot["slot"].get<int>(), finding);
        }
    }
    return found;
}

// Findings that are not the "no plugin in this slot" notes of the seven empty slots.
std::vector<std::pair<int, json>> faults(const json& report) {
    std::vector<std::pair<int, json>> found;
    for (auto& [slot, finding] : allFindings(report)) {
        // The notes are recognised by their wording. If the command's text changes, they count as
        // faults, and every test that expects an empty or one-element list fails.
        if (finding["message"].get<std::string>().find("nenhum plugin neste slot") ==
            std::string::npos) {
            found.emplace_back(slot, finding);
        }
    }
    return found;
}

// The baseline for the table below: if the good folder had a fault of its own, each case would
// report two.
TEST_F(ValidateCommandTest, AGoodFolderHasNothingToSay) {
    publishGoodFolder();
    auto [status, report] = validate();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(report["broken"], false);
    EXPECT_TRUE(faults(report).empty()) << report.dump(2);
    // Eight slots are always listed, with or without a plugin. ASSERT is used because the next
    // lines index into the list.
    ASSERT_EQ(report["slots"].size(), 8u);
    EXPECT_EQ(report["slots"][0]["kind"], "tavrinel.slot.1");
    EXPECT_EQ(report["slots"][0]["plugin"], "clima");
    EXPECT_TRUE(report["slots"][1]["plugin"].is_null());
}

// `pointer` is the JSON pointer of the value at fault, and is empty when the file as a whole is.
// For example, a first plugin with slot 3.5 gives /plugins/0/slot, slot 0 and an error, because an
// unreadable index leaves no slot to blame. A second plugin claiming slot 1 gives /plugins/1/slot
// under slot 1, and only a warning. A missing member can be pointed to as well, as /plugins/0/name
// is.
struct BrokenFolder {
    const char* fault;
    const char* file;      // relative to widgets/
    std::string contents;  // replaces the file; "" removes it
    int slot;              // where the finding is reported, 0 for the group and index
    const char* severity;
    const char* pointer;
    const char* message;  // the whole message
};

// Each folder differs from the good one by one fault, and gets exactly one finding for it.
const BrokenFolder brokenFolders[] = {
    {"index not JSON", "index.json", "{\"plugins\":[\n  {\"id\":\"clima\",}]}", 0, "error", "",
     "o arquivo não é JSON válido: nenhum widget mostra plugins"},
    {"slot not whole", "index.json", R"({"plugins":[{"id":"clima","slot":3.5,"name":"Clima"}]})", 0,
     "error", "/plugins/0/slot", "3.5 não é um número inteiro: nenhum widget mostra plugins"},
    {"slot beyond 64 bits", "index.json",
     R"({"plugins":[{"id":"clima","slot":99999999999999999999,"name":"Clima"}]})", 0, "error",
     "/plugins/0/slot",
     "1e+20 está fora do intervalo de inteiros de 64 bits: nenhum widget mostra plugins"},
    {"name missing", "index.json", R"({"plugins":[{"id":"clima","slot":1}]})", 0, "error",
     "/plugins/0/name", "falta o membro obrigatório \"name\": nenhum widget mostra plugins"},
    {"size not a text", "index.json",
     R"({"plugins":[{"id":"clima","slot":1,"name":"Clima","sizes":["small",2]}]})", 0, "error",
     "/plugins/0/sizes/1", "2 não é um texto: nenhum widget mostra plugins"},
    {"plugins not a list", "index.json", R"({"plugins":{}})", 0, "error", "/plugins",
     "{} não é uma lista: nenhum widget mostra plugins"},
    {"second plugin on a slot", "index.json",
     R"({"plugins":[{"id":"clima","slot":1,"name":"Clima"},{"id":"outro","slot":1,"name":"O"}]})",
     1, "warning", "/plugins/1/slot",
     "o slot 1 já é de \"clima\" (/plugins/0): \"outro\" nunca aparece"},
    {"slot out of range", "index.json",
     R"({"plugins":[{"id":"clima","slot":1,"name":"Clima"},{"id":"outro","slot":9,"name":"O"}]})",
     0, "warning", "/plugins/1/slot",
     "o slot 9 fica fora de 1 a 8: \"outro\" não ocupa nenhum widget"},
    {"no slot", "index.json",
     R"({"plugins":[{"id":"clima","slot":1,"name":"Clima"},{"id":"outro","name":"O"}]})", 0,
     "warning", "/plugins/1", "sem \"slot\": \"outro\" não ocupa nenhum widget"},
    {"size word dropped", "index.json",
     R"({"plugins":[{"id":"clima","slot":1,"name":"Clima","sizes":["small","huge"]}]})", 1,
     "warning", "/plugins/0/sizes/1",
     "\"huge\" não é um tamanho (small, medium ou large): a galeria o ignora"},
    {"index accent falls back", "index.json",
     R"({"plugins":[{"id":"clima","slot":1,"name":"Clima","accent":"2747c8"}]})", 1, "warning",
     "/plugins/0/accent",
     "\"2747c8\" não tem exatamente 7 caracteres: o widget usa o azul cobalto"},
    {"content missing", "clima.json", "", 1, "warning", "",
     "o arquivo não existe (ou fica fora de widgets/): o widget mostra \"Tavrinel fechado\""},
    {"content not JSON", "clima.json", "{\"plugin\": \"clima\",\n \"title\": 'x'}", 1, "error", "",
     "o arquivo não é JSON válido: o widget mostra \"Tavrinel fechado\""},
    {"running not a boolean", "clima.json", R"({"plugin":"clima","running":1})", 1, "error",
     "/running", "1 não é true nem false: o widget mostra \"Tavrinel fechado\""},
    {"row without text", "clima.json",
     R"({"plugin":"clima","running":true,"title":"t","lines":[{"text":"a"},{"detail":"b"}]})", 1,
     "error", "/lines/1/text",
     "falta o membro obrigatório \"text\": o widget mostra \"Tavrinel fechado\""},
    {"running absent", "clima.json", R"({"plugin":"clima","title":"22°"})", 1, "warning",
     "/running", "falta \"running\": o widget mostra o estado fechado"},
    {"plugin differs from its file", "clima.json",
     R"({"plugin":"tempo","running":true,"title":"22°"})", 1, "warning", "/plugin",
     "\"tempo\" difere do id do plugin no índice (\"clima\"): o conteúdo é usado mesmo assim"},
    {"accent falls back", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°","accent":"#12345g"})", 1, "warning",
     "/accent",
     "\"#12345g\" os seis caracteres depois de \"#\" não são hexadecimais: o widget usa o azul "
     "cobalto"},
    {"image missing", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°","image":"nada.png"})", 1, "error", "/image",
     "a imagem \"nada.png\" não existe em widgets/: o widget não desenha imagem"},
    {"image outside widgets", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°","image":"../fora.jpg"})", 1, "error",
     "/image",
     "a imagem \"../fora.jpg\" fica fora de widgets/ (por \"..\", um caminho absoluto ou um "
     "link): o widget não desenha imagem"},
    {"image not a picture", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°","image":"clima.json"})", 1, "error",
     "/image",
     "a imagem \"clima.json\" não é uma imagem num formato lido aqui (JPEG, PNG, GIF, WebP, "
     "TIFF, HEIF): o widget não desenha imagem"},
    {"image damaged", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°","image":"cortada.jpg"})", 1, "error",
     "/image",
     "a imagem \"cortada.jpg\" está danificada (truncada ou corrompida): o widget não "
     "desenha imagem"},
    {"image too large", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°","image":"enorme.jpg"})", 1, "error",
     "/image",
     "a imagem \"enorme.jpg\" é grande demais: mais de 250 milhões de pixels: o widget "
     "não desenha imagem"},
    {"image beyond the decode budget", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°","image":"progressiva.jpg"})", 1, "error",
     "/image",
     "a imagem \"progressiva.jpg\" é grande demais para decodificar inteira (mais de 96 MiB): "
     "salve-a menor, ou como JPEG sem progressivo: o widget não desenha imagem"},
    {"symbol without a drawing", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°",)"
     R"("actions":[{"id":"a","title":"A","symbol":"sem.desenho"}]})",
     1, "warning", "/actions/0/symbol",
     "o símbolo \"sem.desenho\" não tem desenho: o botão aparece sem ícone"},
    {"accent hard to read on the light card", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°","accent":"#e8a317",)"
     R"("actions":[{"id":"a","title":"Atualizar"}]})",
     1, "warning", "/accent",
     "a cor \"#e8a317\" tem contraste 1,9:1 no cartão claro (mínimo 3:1): rótulos e símbolos dos "
     "botões ficam difíceis de ler"},
    {"index accent hard to read on the dark card", "index.json",
     R"({"plugins":[{"id":"clima","slot":1,"name":"Clima","accent":"#7B1FA2"}]})", 1, "warning",
     "/plugins/0/accent",
     "a cor \"#7B1FA2\" tem contraste 1,9:1 no cartão escuro (mínimo 3:1): rótulos e símbolos dos "
     "botões ficam difíceis de ler"},
    {"badge hard to read on its accent", "clima.json",
     R"({"plugin":"clima","running":true,"title":"22°","accent":"#e8a317","badge":"novo"})", 1,
     "warning", "/accent",
     "o texto branco do selo sobre \"#e8a317\" tem contraste 2,1:1 nas aparências clara e escura "
     "(mínimo 3:1): fica difícil de ler"},
    {"title cut", "clima.json",
     R"({"plugin":"clima","running":true,)"
     R"("title":"Uma previsão longa demais para caber no widget pequeno de jeito nenhum"})",
     1, "info", "/title",
     "\"Uma previsão longa demais para caber no widget …\" é cortado no tamanho small (cabe em 2 "
     "linhas)"},
};

TEST_F(ValidateCommandTest, EachBrokenFolderIsExplained) {
    for (const auto& broken : brokenFolders) {
        SCOPED_TRACE(broken.fault);
        // Each case starts from nothing, so a file changed by the previous one cannot add a second
        // finding. It also removes capa.jpg, which publishGoodFolder() could not overwrite.
        fs::remove_all(group.root());
        fs::create_directories(group.root());
        publishGoodFolder();
        // A real picture just outside widgets/, so that the "../fora.jpg" case is refused for
        // where the file lies and not because it is missing.
        fs::copy_file(sourceDir / "examples/widgets/capa-elis-tom.jpg", group.root() / "fora.jpg");
        // These three pictures are written for every case, though a single case names each. The
        // others still expect one finding, so a picture that no content refers to must not be
        // reported.
        group.write("widgets/cortada.jpg", hostile::jpegCutShortWithEndMarker());
        // 20000 by 20000 declares 400 million pixels, above the limit of 250 million named in the
        // message.
        group.write("widgets/enorme.jpg", hostile::baselineJpegDeclaring(20000, 20000));
        // 8000 by 8000 is 64 million pixels, under that limit, so this picture has to be refused
        // for the memory that decoding it whole would take.
        group.write("widgets/progressiva.jpg", hostile::progressiveJpegDeclaring(8000, 8000));
        const fs::path file = group.root() / "widgets" / broken.file;
        // Empty contents stand for a missing file, so the table cannot describe a file that exists
        // with zero bytes.
        if (broken.contents.empty()) {
            fs::remove(file);
        } else {
            group.write("widgets/" + std::string(broken.file), broken.contents);
        }

        auto [status, report] = validate();
        auto found = faults(report);
        // Exactly one: a single mistake must not set off follow-up findings, for example in the
        // slots when the index is unreadable. ASSERT also protects front() below.
        ASSERT_EQ(found.size(), 1u) << report.dump(2);
        auto& [slot, finding] = found.front();
        EXPECT_EQ(slot, broken.slot);
        EXPECT_EQ(finding["severity"], broken.severity);
        // The finding names the JSON file that was changed, even when the fault lies in the
        // picture it refers to.
        EXPECT_EQ(finding["file"], "widgets/" + std::string(broken.file));
        EXPECT_EQ(finding["pointer"], broken.pointer);
        EXPECT_EQ(finding["message"], broken.message);
        // Only an error makes the command fail. Warnings, such as an unknown symbol, and notes,
        // such as a cut title, leave the status at 0 and "broken" false.
        EXPECT_EQ(status, std::string(broken.severity) == "error" ? 1 : 0);
        EXPECT_EQ(report["broken"], status == 1);
    }
}

TEST_F(ValidateCommandTest, ASyntaxErrorHasItsLineAndColumn) {
    publishGoodFolder();
    // On the second line the two spaces are columns 1 and 2, the quoted key fills 3 to 10, the
    // colon is 11 and the space 12, so the single quote that JSON does not allow is at 13. Counted
    // in UTF-8 bytes it would be at 14.
    group.write("widgets/clima.json", "{\"plugin\": \"clima\",\n  \"título\": 'x'}");
    auto [status, report] = validate();
    EXPECT_EQ(status, 1);
    const json& finding = report["slots"][0]["findings"][0];
    EXPECT_EQ(finding["line"], 2);
    EXPECT_EQ(finding["column"], 13);  // characters, not bytes: "í" counts once

    auto text = run({"validate"});
    EXPECT_EQ(text.exitStatus, 1);
    // The text form puts the same position after the file name, as file:line:column. Only this
    // line is searched for, so the rest of the output may vary.
    EXPECT_NE(text.standardOutput.find(
                  "  erro   widgets/clima.json:2:13: o arquivo não é JSON válido: o widget mostra "
                  "\"Tavrinel fechado\"\n"),
              std::string::npos)
        << text.standardOutput;
}

// A fresh installation: the group folder exists and nothing was published in it, with or without
// its widgets folder. One finding says what the host application has to write and where; no slot
// claims to be fine.
TEST_F(ValidateCommandTest, NothingPublishedSaysWhatToWriteAndWhere) {
    // The message must give the full path inside this test's folder, not just the file name.
    const std::string index = (group.root() / "widgets" / "index.json").string();
    // The order matters: both passes share one fixture, and the folder stays once it has been
    // created.
    for (bool withFolder : {false, true}) {
        SCOPED_TRACE(withFolder ? "empty widgets folder" : "no widgets folder");
        if (withFolder) {
            fs::create_directories(group.root() / "widgets");
        }
        auto [status, report] = validate();
        // An empty slot alone is only a note, but an installation without an index is an error and
        // fails the command.
        EXPECT_EQ(status, 1);
        ASSERT_EQ(report["findings"].size(), 1u) << report.dump(2);
        const std::string message = report["findings"][0]["message"];
        // Only the start is compared, up to and including the path; what follows it is free to
        // change.
        EXPECT_TRUE(
            message.starts_with("nenhum plugin publicou nada ainda: o aplicativo "
                                "hospedeiro deve escrever " +
                                index))
            << message;
        for (const auto& slot : report["slots"]) {
            EXPECT_FALSE(slot["findings"].empty()) << slot.dump();
        }
        auto text = run({"validate"});
        EXPECT_EQ(text.exitStatus, 1);
        // In the text form, "ok" on a line of its own would be a slot claiming to be fine.
        EXPECT_EQ(text.standardOutput.find("  ok\n"), std::string::npos) << text.standardOutput;
    }
}

TEST_F(ValidateCommandTest, BadArgumentsAreRefused) {
    auto refused = run({"validate", "--xml"});
    // Status 2 keeps a refused command line apart from a broken folder, which gives 1. Standard
    // output stays empty, so a caller that reads the report from there gets nothing to misread.
    EXPECT_EQ(refused.exitStatus, 2);
    EXPECT_EQ(refused.standardOutput, "");
    EXPECT_NE(refused.standardError.find("opção desconhecida: --xml"), std::string::npos);
}

// What we ship and what the demo host publishes show as meant; notes about cut texts, and the
// plugins the examples leave out or closed on purpose, are not faults.
TEST_F(ValidateCommandTest, ExamplesAndTheDemoHostValidateClean) {
    fs::copy(sourceDir / "examples/widgets", group.root() / "widgets", fs::copy_options::recursive);
    auto examples = validate();
    EXPECT_EQ(examples.exitStatus, 0) << examples.report.dump(2);

    // Without this, files from the examples would remain beside those the host publishes and be
    // validated with them.
    fs::remove_all(group.root() / "widgets");
    // Runs the demo host's own publishing code, index first and then contents, in the same data
    // home that validate() reads. PYTHONPATH makes its package importable from the source tree,
    // and PYTHONDONTWRITEBYTECODE keeps Python from leaving cache files there.
    auto published =
        testsupport::runProgram("/usr/bin/python3",
                                {"-c",
                                 "from tavrinel import app, container; "
                                 "host = app.Host(container.Container.from_environment(), None); "
                                 "host.publish_index(); host.publish_contents()"},
                                {{"XDG_DATA_HOME", group.dataHome().string()},
                                 {"PYTHONPATH", (sourceDir / "examples/host").string()},
                                 {"PYTHONDONTWRITEBYTECODE", "1"}});
    // Stops here if publishing failed, because validating a missing or partial folder would only
    // hide the Python error.
    ASSERT_EQ(published.exitStatus, 0) << published.standardError;
    auto host = validate();
    EXPECT_EQ(host.exitStatus, 0) << host.report.dump(2);
    // The exit status already rules out errors; the loop makes a failure print the finding itself.
    // Warnings and notes are allowed.
    for (auto& [slot, finding] : allFindings(host.report)) {
        EXPECT_NE(finding["severity"], "error") << finding.dump();
    }
}

}  // namespace
