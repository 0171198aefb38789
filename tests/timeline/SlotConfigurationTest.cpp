/*
 * Checks how a plugin's entry in widgets/index.json becomes the configuration of its slot: kind,
 * gallery texts and sizes. The widgets are evaluated in this process, either slot 3 alone or the
 * whole bundle. Evaluating body() reads the index, so a test has to write the file first; a test
 * that writes none sees the slots empty.
 */
#include "tests/support/TemporaryAppGroup.h"
#include "timeline/PluginSlotWidget.h"
#include "timeline/TavrinelWidgetBundle.h"

#include <gtest/gtest.h>

namespace {

using namespace tavrinel;
using widgetkit::WidgetFamily;
constexpr auto S = WidgetFamily::systemSmall;
constexpr auto M = WidgetFamily::systemMedium;
constexpr auto L = WidgetFamily::systemLarge;

class SlotConfigurationTest : public ::testing::Test {
  protected:
    // The configuration of slot 3 with one plugin, given by the members of its index entry.
    widgetkit::WidgetConfiguration slot3(const std::string& members) {
        // The members are pasted straight after the name, so they must start with a comma:
        // ,"icon":"" gives a valid entry, and an empty string just closes it.
        group.write("widgets/index.json",
                    R"({"plugins":[{"id":"p","slot":3,"name":"Notas")" + members + "}]}");
        return PluginSlotWidget<Slot3>{}.body();
    }

    // body() takes no path, so tests that never name this member still depend on it for their
    // container.
    testsupport::TemporaryAppGroup group;
};

TEST_F(SlotConfigurationTest, AnEmptySlotOffersNoSize) {
    for (const auto& widget : TavrinelWidgetBundle{}.body()) {
        EXPECT_EQ(widget.displayName, "Plugin");
        EXPECT_EQ(widget.description, "");
        EXPECT_TRUE(widget.supportedFamilies.empty());
        EXPECT_TRUE(widget.contentMarginsDisabled);
    }
}

TEST_F(SlotConfigurationTest, BundleListsTheEightKindsInSlotOrder) {
    auto widgets = TavrinelWidgetBundle{}.body();
    // Without this, an empty list would skip the loop and pass.
    ASSERT_EQ(widgets.size(), 8u);
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        EXPECT_EQ(widgets[i].kind, "tavrinel.slot." + std::to_string(i + 1));
    }
}

TEST_F(SlotConfigurationTest, SizesBecomeFamiliesInTheirOrder) {
    struct Case {
        const char* sizes;  // JSON value, or "" for absent
        std::vector<WidgetFamily> expected;
    };
    // An absent, empty or null list offers all three sizes. Otherwise the plugin's order is kept,
    // repeats included, and an unknown name drops out: medium and huge leave just medium.
    const Case cases[] = {
        {"", {S, M, L}},
        {R"(["large","small"])", {L, S}},
        {R"(["small","small"])", {S, S}},
        {R"(["Small","MEDIUM"," large",""])", {S, M, L}},
        {"[]", {S, M, L}},
        {"null", {S, M, L}},
        {R"(["medium","huge"])", {M}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizes);
        // An empty string leaves the member out altogether, which is a different case from "null",
        // written as ,"sizes":null.
        std::string members = *c.sizes ? std::string(R"(,"sizes":)") + c.sizes : "";
        EXPECT_EQ(slot3(members).supportedFamilies, c.expected);
    }
}

TEST_F(SlotConfigurationTest, DisplayNameAndDescriptionComeFromThePlugin) {
    struct Case {
        const char* members;
        const char* displayName;
        const char* description;
    };
    // A missing icon gets the default, but an empty one is taken as given, and the space before
    // the name stays. An empty description counts as missing: the sentence is then built from the
    // plugin member or, failing that, the name.
    const Case cases[] = {
        {"", "🧩 Notas", "Widget do plugin Notas."},
        {R"(,"icon":"📝")", "📝 Notas", "Widget do plugin Notas."},
        {R"(,"icon":"")", " Notas", "Widget do plugin Notas."},
        {R"(,"description":"","plugin":"tavrinel-notas")", "🧩 Notas",
         "Widget do plugin tavrinel-notas."},
        {R"(,"description":"")", "🧩 Notas", "Widget do plugin Notas."},
        {R"(,"description":"Suas notas.","plugin":"x")", "🧩 Notas", "Suas notas."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        auto widget = slot3(c.members);
        EXPECT_EQ(widget.kind, "tavrinel.slot.3");
        EXPECT_EQ(widget.displayName, c.displayName);
        EXPECT_EQ(widget.description, c.description);
    }
}

// One evaluation of the bundle answers one request: the gallery texts and the entries of that
// request come from one reading of the index, and the next evaluation reads the file again.
TEST_F(SlotConfigurationTest, EachBodyReadsTheIndexOnceForItsWholeRequest) {
    auto index = [](const char* name) {
        return std::string(R"({"plugins":[{"id":"p","slot":1,"name":")") + name + R"("}]})";
    };
    // Calls the widget's timeline function, so it shows which index that function works from at
    // the time of the call.
    auto entryName = [](const widgetkit::WidgetConfiguration& widget) {
        auto timeline = widget.timeline({});
        return timeline->entries.at(0).as<Entry>()->info->name;
    };
    group.write("widgets/index.json", index("Clima"));
    auto request = TavrinelWidgetBundle{}.body();
    group.write("widgets/index.json", index("Notas"));  // replaced while the request runs
    // The file already says Notas. Clima in all three answers shows that the timeline and
    // placeholder functions hold what body() read and do not open the index again.
    EXPECT_EQ(request[0].displayName, "🧩 Clima");
    EXPECT_EQ(entryName(request[0]), "Clima");
    EXPECT_EQ(request[0].placeholder({}).as<Entry>()->info->name, "Clima");

    // A reading kept beyond one evaluation would still give Clima here.
    auto next = TavrinelWidgetBundle{}.body();
    EXPECT_EQ(next[0].displayName, "🧩 Notas");
    EXPECT_EQ(entryName(next[0]), "Notas");
}

}  // namespace
