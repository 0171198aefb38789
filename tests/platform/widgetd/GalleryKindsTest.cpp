#include "platform/widgetd/GalleryKinds.h"

#include <gtest/gtest.h>

namespace widgetd {
namespace {

// What the extension says comes from plugins' files through it: anything of the wrong type is
// passed over, and the families come in size order whatever order they were given in.
TEST(GalleryKinds, TheConfigurationsBecomeKindsWithTheirOfferedFamilies) {
    auto kinds = galleryKinds(nlohmann::json::parse(R"([
        {"kind": "a", "displayName": "A", "description": "d",
         "supportedFamilies": ["systemLarge", "systemHuge", 3, "systemSmall"]},
        {"kind": "b", "displayName": 7, "supportedFamilies": "systemSmall"},
        {"displayName": "sem tipo"},
        "não é objeto",
        {"kind": 5}
    ])"));
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].name, "A");
    EXPECT_EQ(kinds[0].description, "d");
    EXPECT_EQ(kinds[0].families, (std::vector<std::string>{"small", "large"}));
    EXPECT_EQ(kinds[1].name, "b");  // no usable name: the kind stands in
    EXPECT_TRUE(kinds[1].families.empty());
    EXPECT_TRUE(galleryKinds(nlohmann::json::object()).empty());
}

TEST(GalleryKinds, SearchFoldsCaseAndAccents) {
    const std::pair<const char*, const char*> cases[] = {
        {"Música", "musica"}, {"AÇÃO", "acao"}, {"Ελλάδα", "ελλαδα"}, {"\xff", ""}};
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(searchFolded(text), expected) << text;
    }
}

}  // namespace
}  // namespace widgetd
