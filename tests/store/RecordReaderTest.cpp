/*
 * Pins down how readIndex and readWidgetContent turn JSON text into records, and what makes them
 * refuse it. A refusal is an empty optional for the whole text, never a partly filled record; the
 * overloads that take a ReadFault also say where and why. Small tables of inline text cover
 * numbers, nulls, duplicates and nesting, while fixture directories and the public JSON suite
 * cover bad files in bulk. isWellFormedJson is tested alongside, to tell faults of syntax from
 * faults of the record. The tests share only constant paths and a helper, so their order does not
 * matter.
 */
#include "store/JsonSyntax.h"
#include "store/RecordReader.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace tavrinel;
namespace fs = std::filesystem;

const fs::path badFiles = fs::path(TAVRINEL_SOURCE_DIR) / "tests/store/bad";
const fs::path jsonSuite = fs::path(TAVRINEL_TESTDATA_DIR) / "json-test-suite";

// nested(2) gives "[[]]". Placed as a member's value it sits inside the record's own object, so
// the whole text is one level deeper than the number passed.
std::string nested(int arrays) {
    return std::string(static_cast<std::size_t>(arrays), '[') +
           std::string(static_cast<std::size_t>(arrays), ']');
}

// Every fixture is named for its fault and must make its whole file unreadable.
TEST(RecordReader, RejectsEveryBadFixture) {
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(badFiles / "index")) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_FALSE(readIndex(testsupport::readFile(entry.path())));
        ++checked;
    }
    for (const auto& entry : fs::directory_iterator(badFiles / "content")) {
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_FALSE(readWidgetContent(testsupport::readFile(entry.path())));
        ++checked;
    }
    // Without the count, empty directories would let the test pass with nothing checked.
    EXPECT_GT(checked, 0) << "no fixtures found under " << badFiles;
}

// The readers that say why refuse exactly what the quiet ones refuse, and always give a reason.
TEST(RecordReader, EveryRefusalHasAReason) {
    for (const char* kind : {"index", "content"}) {
        for (const auto& entry : fs::directory_iterator(badFiles / kind)) {
            SCOPED_TRACE(entry.path().filename().string());
            const std::string bytes = testsupport::readFile(entry.path());
            // Made anew for each file, so that a message left from the previous one cannot pass
            // for a reason.
            ReadFault why;
            // As a string_view the kind is compared by its characters; comparing the bare pointers
            // would not do that.
            const bool read = std::string_view(kind) == "index"
                                  ? readIndex(bytes, why).has_value()
                                  : readWidgetContent(bytes, why).has_value();
            EXPECT_FALSE(read);
            EXPECT_FALSE(why.message.empty());
        }
    }
}

TEST(RecordReader, SaysWhereAndWhy) {
    struct Case {
        const char* json;
        const char* pointer;
        const char* message;
    };
    // The pointer is a JSON Pointer: empty for the top-level value, with array places counted from
    // 0, so "/plugins/1" is the second plugin. The first slot is one below the 64-bit minimum and
    // is shown as a rounded double, whereas the second, 2^64 - 1, keeps its digits. A long value
    // is quoted only in part.
    const Case cases[] = {
        {R"([])", "", "[] não é um objeto"},
        {R"({"plugins":[{"id":"a","name":"A"},{"id":"b","name":null}]})", "/plugins/1/name",
         "o membro obrigatório \"name\" é null"},
        {R"({"plugins":[{"id":"a","name":"A","slot":-9223372036854775809}]})", "/plugins/0/slot",
         "-9.223372036854776e+18 está fora do intervalo de inteiros de 64 bits"},
        {R"({"plugins":[{"id":"a","name":"A","slot":18446744073709551615}]})", "/plugins/0/slot",
         "18446744073709551615 está fora do intervalo de inteiros de 64 bits"},
        {R"({"plugins":[{"id":"a","name":"A","sizes":["small",{"long":")"
         R"(aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}]}]})",
         "/plugins/0/sizes/1", "{\"long\":\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa… não é um texto"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        ReadFault why;
        EXPECT_FALSE(readIndex(c.json, why));
        EXPECT_EQ(why.pointer, c.pointer);
        EXPECT_EQ(why.message, c.message);
        // A text that parses but breaks a record rule is located by its pointer; a line is given
        // for faults of syntax, as below.
        EXPECT_FALSE(why.line);
    }

    ReadFault why;
    EXPECT_FALSE(readWidgetContent("{\"plugin\": \"a\",\n  \"title\": tru}", why));
    EXPECT_EQ(why.message, "uma palavra não é true, false nem null");
    EXPECT_EQ(why.line, 2u);
    // Columns count from 1: on the second line the word starts at column 12, and column 15 holds
    // the brace found where an "e" was due.
    EXPECT_EQ(why.column, 15u);  // where the word stops making sense

    // A fault found once does not stay: the next reading starts afresh.
    EXPECT_TRUE(readWidgetContent(R"({"plugin":"a"})", why));
    EXPECT_EQ(why.message, "");
}

TEST(RecordReader, ReadsTheWorkedExample) {
    auto index = readIndex(R"({"plugins":[
        {"id":"clima","slot":1,"name":"Clima","icon":"☀️","sizes":["small","medium"]},
        {"id":"notas","name":"Notas"}]})");
    ASSERT_TRUE(index);
    ASSERT_EQ(index->plugins.size(), 2u);
    EXPECT_EQ(index->plugins[0],
              (PluginInfo{.id = "clima",
                          .slot = 1,
                          .name = "Clima",
                          .icon = "☀️",
                          .sizes = std::vector<std::string>{"small", "medium"}}));
    EXPECT_EQ(index->plugins[1], (PluginInfo{.id = "notas", .name = "Notas"}));

    auto content = readWidgetContent(R"({"plugin":"clima","running":true,"title":"22 graus",
        "subtitle":"Ensolarado","lines":[{"text":"Amanhã","detail":"18 graus"}],"progress":0.4,
        "actions":[{"id":"atualizar","title":"Atualizar","symbol":"arrow.clockwise"}]})");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->plugin, "clima");
    EXPECT_EQ(content->running, true);
    EXPECT_EQ(content->title, "22 graus");
    EXPECT_EQ(content->subtitle, "Ensolarado");
    EXPECT_EQ(content->lines, (std::vector<Row>{{"Amanhã", "18 graus"}}));
    EXPECT_EQ(content->progress, 0.4);
    EXPECT_EQ(content->actions,
              (std::vector<Action>{{"atualizar", "Atualizar", "arrow.clockwise"}}));
    // Every optional member the text leaves out must stay empty rather than take a default.
    EXPECT_FALSE(content->name || content->icon || content->accent || content->note ||
                 content->image || content->badge || content->empty || content->url ||
                 content->style);
}

TEST(RecordReader, ReadsWholeNumbersStrictly) {
    struct Case {
        const char* slot;
        std::optional<std::int64_t> expected;  // nullopt: the file is unreadable
    };
    // The value counts and not its spelling, so 3.0 and 1e2 are whole numbers.
    // 9.2233720368547758e18 is written below 2^63, but the nearest double is 2^63 itself. The
    // minimum is read as an integer literal but refused as -9223372036854775808.0, because as a
    // double it cannot be told from neighbours outside the range: -9223372036854775809.0 rounds to
    // the same value.
    const Case cases[] = {
        {"3", 3},
        {"3.0", 3},
        {"1e2", 100},
        {"-0", 0},
        {"-0.0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9.2233720368547758e18", std::nullopt},  // 2^63, one past the range
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808.0", std::nullopt},  // a double on the edge of the range
        {"3.5", std::nullopt},
        {"1e-1", std::nullopt},
        {"\"3\"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        auto index =
            readIndex(std::string(R"({"plugins":[{"id":"a","name":"A","slot":)") + c.slot + "}]}");
        ASSERT_EQ(index.has_value(), c.expected.has_value());
        if (index) {
            EXPECT_EQ(index->plugins[0].slot, c.expected);
        }
    }
}

TEST(RecordReader, ReadsDecimalsFromAnyNumber) {
    struct Case {
        const char* progress;
        double expected;
    };
    // The reader neither clamps progress to 0..1 nor refuses what lies outside it. Too many digits
    // round to the nearest double, and 1e-400, too small for any double, becomes 0. The comparison
    // can be exact because the expected literals round in the same way.
    const Case cases[] = {{"1", 1.0},
                          {"-0.2", -0.2},
                          {"1.7", 1.7},
                          {"1E22", 1e22},
                          {"18446744073709551615", 18446744073709551615.0},
                          {"123456789012345678901234567890.0", 1.2345678901234568e29},
                          {"1e-400", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.progress);
        auto content =
            readWidgetContent(std::string(R"({"plugin":"a","progress":)") + c.progress + "}");
        ASSERT_TRUE(content);
        EXPECT_EQ(content->progress, c.expected);
    }
}

// An integer literal too long for 64 bits is a number like any other: a decimal takes the
// nearest double, a whole number finds it out of range, an unknown member ignores it. Every
// other rule still holds in a file that has one.
TEST(RecordReader, ReadsIntegersBeyondSixtyFourBits) {
    // This is 10^400, while the largest double is about 1.8 × 10^308.
    const std::string huge = "1" + std::string(400, '0');  // beyond any double
    struct ContentCase {
        std::string members;  // after "plugin"
        bool readable;
        // Left empty when the members hold no progress, in which case the check below also proves
        // that none was made up.
        std::optional<double> progress = std::nullopt;
    };
    // The unreadable cases after the huge one each put an integer beyond 64 bits before an
    // unrelated fault: a number for a boolean, 65 levels, a leading zero, a lone minus, a byte
    // that is not UTF-8. Accepting the integer must not relax those rules. -9223372036854775809
    // has -2^63 as its nearest double.
    const ContentCase contents[] = {
        {R"("hash":18446744073709551616)", true},
        {R"("hash":-9223372036854775809)", true},
        {R"("x":[1,{"y":[123456789012345678901234567890,-123456789012345678901234567890]}])", true},
        {R"("progress":100000000000000000000)", true, 1e20},
        {R"("progress":-100000000000000000000)", true, -1e20},
        {R"("progress":-9223372036854775809)", true, -9223372036854775808.0},
        {R"("progress":18446744073709551616e-20)", true, 0.18446744073709551616},
        {R"("progress":123456789012345678901234567890,"h":1)", true, 1.2345678901234568e29},
        // Digits inside texts are texts, escaped quotation marks included.
        {R"("title":"\"18446744073709551616","18446744073709551616":18446744073709551616)", true},
        {R"("hash":)" + huge, false},  // the one limit left
        {R"("hash":18446744073709551616,"running":1)", false},
        {R"("hash":18446744073709551616,"x":)" + nested(64), false},
        {R"("hash":18446744073709551616,"n":01)", false},
        {R"("hash":18446744073709551616,"n":-)", false},
        {R"("hash":18446744073709551616,"t":")"
         "\xff\"",
         false},
    };
    for (const auto& c : contents) {
        SCOPED_TRACE(c.members);
        auto content = readWidgetContent(R"({"plugin":"a",)" + c.members + "}");
        ASSERT_EQ(content.has_value(), c.readable);
        if (content) {
            EXPECT_EQ(content->plugin, "a");
            EXPECT_EQ(content->progress, c.progress);
        }
    }
    // The last of two equal names still wins next to such an integer, and the wrong type of the
    // first one does no harm.
    auto last = readWidgetContent(R"({"plugin":1,"h":18446744073709551616,"plugin":"b"})");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->plugin, "b");
    // The digits after the escaped quotation mark belong to the title and must come back
    // unchanged, though the same digits follow as a real number.
    auto texts = readWidgetContent(
        R"({"plugin":"a","title":"\"18446744073709551616","h":18446744073709551616})");
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->title, "\"18446744073709551616");

    struct SlotCase {
        const char* slot;
        std::optional<std::int64_t> expected;  // nullopt: the index is unreadable
    };
    // The text is pasted in after "slot":, so the last two cases close the slot's value and add an
    // unknown member. The long integer there is ignored, while in the slot itself it makes the
    // index unreadable.
    const SlotCase slots[] = {
        {"18446744073709551616", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"100000000000000000000000", std::nullopt},
        {"3,\"hash\":18446744073709551616", 3},
        {"-9223372036854775808,\"hash\":-9223372036854775809", INT64_MIN},
    };
    for (const auto& c : slots) {
        SCOPED_TRACE(c.slot);
        auto index =
            readIndex(std::string(R"({"plugins":[{"id":"a","name":"A","slot":)") + c.slot + "}]}");
        ASSERT_EQ(index.has_value(), c.expected.has_value());
        if (index) {
            EXPECT_EQ(index->plugins[0].slot, c.expected);
        }
    }
    EXPECT_TRUE(isWellFormedJson("[18446744073709551616]"));
}

// A null optional member reads as absent, but an empty text, an empty list and false are values
// and are kept. A required text may be empty, though not null.
TEST(RecordReader, TellsAbsentNullAndEmptyApart) {
    auto content = readWidgetContent(
        R"({"plugin":"a","title":"","subtitle":null,"lines":[],"actions":null,"running":false})");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->title, "");
    EXPECT_FALSE(content->subtitle);
    EXPECT_EQ(content->lines, std::vector<Row>{});
    EXPECT_FALSE(content->actions);
    EXPECT_EQ(content->running, false);

    auto index = readIndex(R"({"plugins":[{"id":"","name":"","slot":null,"sizes":[]}]})");
    ASSERT_TRUE(index);
    // The null slot equals one never given, while the empty list of sizes must not turn into an
    // absent one.
    EXPECT_EQ(index->plugins[0], (PluginInfo{.sizes = std::vector<std::string>{}}));
    EXPECT_EQ(readIndex(R"({"plugins":[]})")->plugins.size(), 0u);
}

TEST(RecordReader, IgnoresUnknownMembersAtEveryLevel) {
    auto index = readIndex(R"({"version":2,"plugins":[{"id":"a","name":"A","theme":{"x":[1]},
        "sizes":["Large","small",""]}]})");
    ASSERT_TRUE(index);
    // Sizes are taken as they stand: unknown names, capitals and empty texts are kept, in order.
    EXPECT_EQ(index->plugins[0].sizes, (std::vector<std::string>{"Large", "small", ""}));

    // "icon" is a text in a plugin, but a row has no such member, so the number given here is
    // ignored and not a fault.
    auto content = readWidgetContent(R"({"plugin":"a","future":null,
        "lines":[{"text":"t","icon":1}],"actions":[{"id":"x","title":"T","tint":"#fff"}]})");
    ASSERT_TRUE(content);
    EXPECT_EQ(content->lines->at(0), (Row{"t", std::nullopt}));
    EXPECT_EQ(content->actions->at(0), (Action{"x", "T", std::nullopt}));
}

// Decisions the format leaves open: the last of two equal member names wins, a UTF-8 byte order
// mark is skipped, 64 levels of nesting are read and 65 are not, texts keep NUL characters.
TEST(RecordReader, PinsTheOpenDecisions) {
    // Only the last value of a repeated member is held to the record's rules: an earlier 1 is
    // forgiven, a final 1 makes the content unreadable.
    EXPECT_EQ(readWidgetContent(R"({"plugin":"a","plugin":"b"})")->plugin, "b");
    EXPECT_EQ(readWidgetContent(R"({"plugin":1,"plugin":"b"})")->plugin, "b");
    EXPECT_FALSE(readWidgetContent(R"({"plugin":"b","plugin":1})"));

    // Just one mark is skipped, and only as the very first bytes; a second one, or one after a
    // space, is a syntax error.
    EXPECT_TRUE(readIndex("\xEF\xBB\xBF{\"plugins\":[]}"));
    EXPECT_FALSE(readIndex("\xEF\xBB\xBF\xEF\xBB\xBF{\"plugins\":[]}"));
    EXPECT_FALSE(readIndex(" \xEF\xBB\xBF{\"plugins\":[]}"));

    // The record's object is the first level, so 63 arrays inside it reach 64 and 64 arrays reach
    // 65.
    EXPECT_TRUE(readWidgetContent(R"({"plugin":"a","x":)" + nested(63) + "}"));
    EXPECT_FALSE(readWidgetContent(R"({"plugin":"a","x":)" + nested(64) + "}"));

    auto content = readWidgetContent(R"({"plugin\u0000":"x","plugin":"a\u0000b"})");
    ASSERT_TRUE(content);
    // The length is given because a plain literal would end at the NUL and expect only "a".
    EXPECT_EQ(content->plugin, std::string("a\0b", 3));

    EXPECT_TRUE(readWidgetContent(R"({"plugin":"\ud83e\udde9"})"));  // a pair is fine
    // Half a surrogate pair is refused even in the name of a member that would otherwise be
    // ignored.
    EXPECT_FALSE(readWidgetContent(R"({"plugin":"a","\udfaa":0})"));
}

// Below the record rules: the parser itself against the public suite. y_ files must parse and n_
// files must not, whatever their top-level value.
TEST(JsonSuite, ParseLayerFollowsTheSuite) {
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(jsonSuite / "test_parsing")) {
        std::string name = entry.path().filename().string();
        // The remaining files, named i_, are those the suite lets a parser accept or reject; two
        // of them are settled in the next test.
        if (name[0] != 'y' && name[0] != 'n') {
            continue;
        }
        SCOPED_TRACE(name);
        EXPECT_EQ(isWellFormedJson(testsupport::readFile(entry.path())), name[0] == 'y');
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

// Every file that is not one well-formed JSON object is unreadable as either record. The files
// that are objects hold neither record's required member, so the readers reject them too; the
// parse layer shows they were rejected for that and not for their syntax.
TEST(JsonSuite, ReadersRejectEveryFile) {
    std::ifstream table(jsonSuite / "expectations.tsv");
    std::string line;
    std::getline(table, line);  // header
    int checked = 0;
    // A table that is missing or holds only its header leaves the count at 0, which fails the
    // check after the loop.
    while (std::getline(table, line)) {
        // The file name is the text before the first tab and the verdict the text after the last,
        // so columns between them do not matter.
        std::string file = line.substr(0, line.find('\t'));
        std::string verdict = line.substr(line.rfind('\t') + 1);
        std::string bytes = testsupport::readFile(jsonSuite / "test_parsing" / file);
        SCOPED_TRACE(file);
        EXPECT_FALSE(readIndex(bytes));
        EXPECT_FALSE(readWidgetContent(bytes));
        // Only rows marked "accept" are also tested for syntax; for the others the refusal by both
        // readers is all that is asked.
        if (verdict == "accept") {
            EXPECT_TRUE(isWellFormedJson(bytes));
        }
        ++checked;
    }
    EXPECT_GT(checked, 0);
    // The two open files, decided: a byte order mark is skipped; an escaped lone surrogate is not
    // text.
    EXPECT_TRUE(isWellFormedJson(
        testsupport::readFile(jsonSuite / "test_parsing/i_structure_UTF-8_BOM_empty_object.json")));
    EXPECT_FALSE(isWellFormedJson(
        testsupport::readFile(jsonSuite / "test_parsing/i_object_key_lone_2nd_surrogate.json")));
}

}  // namespace
