/*
 * Checks the JSON that describes the registered intents in two ways: the file left by
 * writeDeclarations must hold the same text as declarationsJSON returns, and its parsed form must
 * equal a literal kept here. The input is the registry from TestIntents.h, so changing an intent
 * there means changing the literal too.
 */
#include "platform/intents/DeclarationsResource.h"
#include "tests/platform/intents/TestIntents.h"
#include "tests/support/TemporaryAppGroup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

TEST(DeclarationsResource, DescribesEveryIntentAndParameterInOrder) {
    testsupport::TemporaryAppGroup group;
    auto path = group.root() / appintents::declarationsResourceName;
    ASSERT_TRUE(appintents::writeDeclarations(testintents::registry(), path));
    auto written = testsupport::readFile(path);
    EXPECT_EQ(written, appintents::declarationsJSON(testintents::registry()));

    // Parsed values ignore whitespace and the order of object keys, but arrays compare in order:
    // SetTimer must precede Ping, and label must precede note.
    auto expected = nlohmann::json::parse(R"({
        "formatVersion": 1,
        "intents": [
            {"identifier": "SetTimer",
             "title": {"key": "timer.title", "defaultValue": "Definir alarme"},
             "isDiscoverable": true, "openAppWhenRun": true,
             "parameters": [
                {"name": "label", "title": {"key": "Rótulo", "defaultValue": "Rótulo"},
                 "type": "string", "required": true},
                {"name": "note", "title": {"key": "Nota", "defaultValue": "Nota"},
                 "type": "string", "required": false}]},
            {"identifier": "Ping", "title": {"key": "Ping", "defaultValue": "Ping"},
             "isDiscoverable": false, "openAppWhenRun": false, "parameters": []}]})");
    EXPECT_EQ(nlohmann::json::parse(written), expected) << written;
}

TEST(DeclarationsResource, ReportsAFailedWrite) {
    testsupport::TemporaryAppGroup group;
    // Nothing creates the parent folder, so a writer that made missing folders itself would fail
    // this test.
    EXPECT_FALSE(appintents::writeDeclarations(testintents::registry(),
                                               group.root() / "missing" / "intents.json"));
}

}  // namespace
