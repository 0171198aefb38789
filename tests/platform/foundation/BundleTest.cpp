/*
 * Checks string lookup in a Bundle built over a scratch Resources folder: a text found in the
 * table is returned, and in every other tested case the key itself comes back. Tables are JSON
 * files under pt-BR.lproj, with Localizable used when the call names none.
 */
#include "platform/foundation/Bundle.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>

namespace {

using foundation::Bundle;

TEST(Bundle, LooksStringsUpAndFallsBackToTheKey) {
    testsupport::TemporaryAppGroup folder;  // any scratch folder will do
    folder.write("Resources/pt-BR.lproj/Localizable.json",
                 R"({"Toque para abrir o Tavrinel.":"Clique para abrir.","n":3})");
    // The JSON stops after the colon, so it cannot be parsed.
    folder.write("Resources/pt-BR.lproj/Broken.json", R"({"a":)");
    Bundle bundle(folder.root() / "Resources");

    EXPECT_EQ(bundle.localizedString("Toque para abrir o Tavrinel."), "Clique para abrir.");
    EXPECT_EQ(bundle.localizedString("Tavrinel"), "Tavrinel");          // no entry
    EXPECT_EQ(bundle.localizedString("n"), "n");                        // not a text
    EXPECT_EQ(bundle.localizedString("a", "Broken"), "a");              // unreadable table
    EXPECT_EQ(bundle.localizedString("a", "Missing"), "a");             // no table
    EXPECT_EQ(Bundle(std::nullopt).localizedString("chave"), "chave");  // no resources
}

}  // namespace
