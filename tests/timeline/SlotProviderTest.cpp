/*
 * Checks what SlotProvider answers to placeholder, snapshot and timeline requests for each state
 * of a temporary app group folder. The fixture owns that folder and a stepping clock, and its
 * helpers write the index and turn the callback-style requests into plain return values. A test
 * writes its files first and asks afterwards; rewriting or removing a file between two requests
 * must change the next answer. The last test asks from several threads while another thread keeps
 * replacing the index.
 */
#include "platform/foundation/Date.h"
#include "tests/support/TemporaryAppGroup.h"
#include "timeline/SlotProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

using namespace tavrinel;
using widgetkit::TimelineProviderContext;
using widgetkit::TimelineReloadPolicy;

// Each reading of the clock is one second after the previous one, so tests can tell readings
// apart.
class SteppingClock final : public foundation::ClockSource {
  public:
    // install() hands back the clock that was in place before. It is kept so that the destructor
    // can restore it and later tests do not go on reading a destroyed object.
    SteppingClock() : previous_(install(this)) {}
    ~SteppingClock() override { install(previous_); }
    // Atomic because the concurrent test has four threads building timelines, and each timeline
    // reads this one clock.
    foundation::Date now() override { return foundation::Date{next_.fetch_add(1)}; }

  private:
    // Must stay declared before previous_, whose initializer installs the clock: members are
    // initialized in declaration order, so the counter is set before anyone can take a reading.
    // fetch_add returns the old value, so the first reading is 1'800'000'000 and the second
    // 1'800'000'001.
    std::atomic<double> next_ = 1'800'000'000;
    ClockSource* previous_;
};

class SlotProviderTest : public ::testing::Test {
  protected:
    // Takes the plugin objects as raw JSON, separated by commas, and wraps them in the list; the
    // caller is responsible for their syntax.
    void writeIndex(const std::string& plugins) {
        group.write("widgets/index.json", R"({"plugins":[)" + plugins + "]}");
    }

    // Relies on the provider calling back before getTimeline returns, since the local result is
    // read right after the call. The counter catches a second callback, which would otherwise just
    // overwrite the first timeline.
    widgetkit::Timeline<Entry> timeline(std::int64_t slot) const {
        std::optional<widgetkit::Timeline<Entry>> result;
        int calls = 0;
        SlotProvider(slot).getTimeline({}, [&](widgetkit::Timeline<Entry> t) {
            result = std::move(t);
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return *result;
    }

    Entry snapshot(std::int64_t slot, bool isPreview) const {
        std::optional<Entry> result;
        int calls = 0;
        // The same contract as for timelines: one callback, made before the call returns.
        // isPreview is what the widget gallery sets.
        SlotProvider(slot).getSnapshot(TimelineProviderContext{.isPreview = isPreview},
                                       [&](Entry entry) {
                                           result = std::move(entry);
                                           ++calls;
                                       });
        EXPECT_EQ(calls, 1);
        return *result;
    }

    testsupport::TemporaryAppGroup group;
    // GoogleTest builds a new fixture for each test, so each one starts again at the first
    // reading.
    SteppingClock clock;
};

TEST_F(SlotProviderTest, TimelineHoldsOneEntryAndReloadsHalfAnHourAfterASecondReading) {
    writeIndex(R"({"id":"clima","slot":1,"name":"Clima"})");
    group.write("widgets/clima.json", R"({"plugin":"clima","running":true,"title":"22"})");

    auto result = timeline(1);
    ASSERT_EQ(result.entries.size(), 1u);
    const Entry& entry = result.entries[0];
    // The entry is stamped with the first reading, and the reload time counts from the second:
    // 1'800'000'001 plus 1800 seconds is 1'800'001'801. Taking both from one reading would fail
    // here.
    EXPECT_EQ(entry.date, foundation::Date{1'800'000'000});
    EXPECT_EQ(result.policy, TimelineReloadPolicy::after(foundation::Date{1'800'000'001 + 1800}));
    EXPECT_EQ(entry.info->id, "clima");
    EXPECT_EQ(entry.content->title, "22");
    EXPECT_TRUE(entry.anyPlugin);
    EXPECT_FALSE(entry.preview);
}

TEST_F(SlotProviderTest, EntryFollowsWhatTheFolderHolds) {
    // The lambda returns void, which ASSERT_EQ needs, and it guards entries[0] against an empty
    // list.
    auto expectEntry = [this](std::int64_t slot, bool hasInfo, bool hasContent) {
        auto result = timeline(slot);
        ASSERT_EQ(result.entries.size(), 1u);
        const Entry& entry = result.entries[0];
        EXPECT_EQ(entry.info.has_value(), hasInfo);
        EXPECT_EQ(entry.content.has_value(), hasContent);
        // The flag follows the slot asked about, not the index as a whole: for slot 3 below it
        // must be false although the index lists two plugins.
        EXPECT_EQ(entry.anyPlugin, hasInfo);
        EXPECT_FALSE(entry.preview);
        EXPECT_EQ(result.policy.kind(), TimelineReloadPolicy::Kind::after);
    };
    expectEntry(1, false, false);  // no folder contents at all

    writeIndex(R"({"id":"a","slot":1,"name":"A"},{"id":"b","slot":2,"name":"B"})");
    group.write("widgets/a.json", R"({"plugin":"a","running":false})");
    // One member of the wrong type makes the whole content unreadable, but the plugin's info comes
    // from the index and survives.
    group.write("widgets/b.json", R"({"plugin":"b","running":"yes"})");
    expectEntry(1, true, true);
    expectEntry(2, true, false);   // unreadable content
    expectEntry(3, false, false);  // no plugin in the slot

    std::filesystem::remove(group.root() / "widgets/a.json");
    expectEntry(1, true, false);  // missing content

    group.write("widgets/index.json", "{");
    expectEntry(1, false, false);  // unreadable index
}

TEST_F(SlotProviderTest, PlaceholderIsBuiltFromThePluginOrTheSample) {
    // Nothing is written yet, so slot 4 has no plugin and the built-in sample is used.
    SlotProvider provider(4);
    Entry sample = provider.placeholder({});
    EXPECT_EQ(sample.info, (PluginInfo{.id = "exemplo", .name = "Plugin", .icon = "🧩"}));
    EXPECT_EQ(sample.content->plugin, "exemplo");
    EXPECT_EQ(sample.content->title, "Tavrinel");
    EXPECT_EQ(sample.content->subtitle, "Widgets dos seus plugins");
    EXPECT_TRUE(sample.anyPlugin);
    EXPECT_TRUE(sample.preview);

    struct Case {
        const char* description;  // JSON value or nullptr for absent
        std::string expectedSubtitle;
    };
    // Only an absent description falls back to the sample's subtitle; one that is present but
    // empty stays empty.
    for (const Case& c : {Case{nullptr, "Widgets dos seus plugins"}, Case{"\"\"", ""},
                          Case{"\"Previsão\"", "Previsão"}}) {
        // The object is left open here so that the description can be appended; writeIndex gets
        // the closing brace below.
        std::string info = R"({"id":"clima","slot":4,"name":"Clima","accent":"#fff")";
        if (c.description) {
            info += std::string(R"(,"description":)") + c.description;
        }
        writeIndex(info + "}");
        // Readable content with its own title, there to prove that the placeholder ignores it: the
        // title must be the plugin's name, "Clima", and not "x".
        group.write("widgets/clima.json", R"({"plugin":"clima","running":true,"title":"x"})");
        Entry entry = provider.placeholder({});
        EXPECT_EQ(entry.info->accent, "#fff");
        const WidgetContent& content = *entry.content;
        EXPECT_EQ(content.plugin, "clima");
        EXPECT_EQ(content.title, "Clima");
        EXPECT_EQ(content.subtitle, c.expectedSubtitle);
        EXPECT_FALSE(content.running || content.progress || content.lines || content.actions);
        EXPECT_TRUE(entry.preview);
    }
}

// In the gallery the real entry stands for the plugin only when it has a title or an `empty`
// text; otherwise the placeholder does. Outside the gallery the real entry is always used.
TEST_F(SlotProviderTest, GallerySnapshotPrefersTheRealEntryWhenItHasSomethingToShow) {
    // `readable` is what a placed widget must find. It differs from galleryGetsRealEntry where the
    // content is valid but has nothing to show, as with an empty title.
    struct Case {
        const char* name;
        const char* content;  // nullptr: no content file
        bool readable;
        bool galleryGetsRealEntry;
    };
    // A title counts only when it is not empty, whether or not the plugin is running, while
    // `empty` counts by being present, even as "".
    const Case cases[] = {
        {"no content file", nullptr, false, false},
        {"title", R"({"plugin":"p","running":true,"title":"Oi"})", true, true},
        {"title while not running", R"({"plugin":"p","running":false,"title":"Oi"})", true, true},
        {"empty title", R"({"plugin":"p","running":true,"title":""})", true, false},
        {"subtitle only", R"({"plugin":"p","running":true,"subtitle":"s"})", true, false},
        {"empty text present but empty", R"({"plugin":"p","empty":""})", true, true},
        {"unreadable content", R"({"plugin":"p","title":7})", false, false},
    };
    writeIndex(R"({"id":"p","slot":2,"name":"Plugin P"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's file. remove() does not fail when there is none, as on the
        // first pass.
        std::filesystem::remove(group.root() / "widgets/p.json");
        if (c.content) {
            group.write("widgets/p.json", c.content);
        }
        Entry gallery = snapshot(2, true);
        EXPECT_EQ(gallery.preview, !c.galleryGetsRealEntry);
        if (!c.galleryGetsRealEntry) {
            // The plugin's name as title shows that the placeholder was built from the plugin and
            // not from the sample.
            EXPECT_EQ(gallery.content->title, "Plugin P");
        }
        Entry placed = snapshot(2, false);
        EXPECT_FALSE(placed.preview);
        EXPECT_EQ(placed.content.has_value(), c.readable);
    }

    // With no plugin in the slot, the gallery gets the sample, whereas a placed widget gets an
    // entry without info.
    Entry emptySlot = snapshot(7, true);
    EXPECT_EQ(emptySlot.info->id, "exemplo");
    EXPECT_TRUE(emptySlot.preview);
    Entry placedEmptySlot = snapshot(7, false);
    EXPECT_FALSE(placedEmptySlot.info || placedEmptySlot.preview);
}

// Providers share nothing: many threads asking while the host replaces the index whole always
// see one of the two versions.
TEST_F(SlotProviderTest, ConcurrentRequestsSeeWholeFiles) {
    const std::string first = R"({"plugins":[{"id":"a","slot":1,"name":"A"}]})";
    const std::string second = R"({"plugins":[{"id":"b","slot":1,"name":"B"}]})";
    // Written before any thread starts, so that no request can find the index missing.
    group.write("widgets/index.json", first);
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 300; ++i) {
            // The new version is written under another name and then renamed over the index. The
            // rename replaces the file in one step, so a reader opens either the old file or the
            // new one; writing index.json in place could expose half of it.
            group.write("widgets/index.tmp", i % 2 ? first : second);
            std::filesystem::rename(group.root() / "widgets/index.tmp",
                                    group.root() / "widgets/index.json");
        }
        done = true;
    });
    std::vector<std::thread> widgets;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        widgets.emplace_back([&] {
            while (!done) {
                SlotProvider(1).getTimeline({}, [&](widgetkit::Timeline<Entry> result) {
                    const auto& info = result.entries.at(0).info;
                    // A missing info counts as wrong too, since that is what an unreadable,
                    // half-written index would give.
                    if (!info || (info->id != "a" && info->id != "b")) {
                        ++wrong;
                    }
                });
            }
        });
    }
    host.join();
    for (auto& thread : widgets) {
        thread.join();
    }
    // Compared only after all the threads have been joined, so the count is final.
    EXPECT_EQ(wrong, 0);
}

}  // namespace
