/*
 * Tests how the desktop's light or dark preference is followed over D-Bus, using a private session
 * bus and a fake settings portal in the same process. The portal holds back its answers, so a test
 * can place a signal, a fallback change or a destruction at an exact point of the first read.
 * Messages and callbacks are dispatched by the default main context, so nothing moves unless a
 * test runs it through runUntil or runFor. What the watched object reports is recorded as a list
 * of events and compared in order.
 */
#include "platform/desktopsettings/DesktopAppearance.h"
#include "tests/control/PrivateSessionBus.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using desktop::Appearance;
using desktop::AppearanceSource;
using namespace std::chrono_literals;

constexpr char portalName[] = "org.freedesktop.portal.Desktop";
constexpr char portalPath[] = "/org/freedesktop/portal/desktop";
constexpr char settingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char settingsXml[] = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadOne">
      <arg name="namespace" type="s" direction="in"/>
      <arg name="key" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
  </interface>
</node>)";

// Opens a new connection on each call, so portal and client are separate peers on the bus. The
// caller owns the reference; errors are not reported beyond a null result.
GDBusConnection* connect(const std::string& address) {
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// Runs the default main context until `done` holds or `limit` has passed.
bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    // The monotonic clock counts microseconds, so 200 ms becomes 200000. It does not jump when the
    // system time is changed.
    const gint64 deadline = g_get_monotonic_time() + limit.count() * 1000;
    while (!done()) {
        if (g_get_monotonic_time() > deadline) {
            return false;
        }
        // Does not block when nothing is pending, so the deadline is checked even on a silent bus.
        // The short sleep below keeps the loop from using a whole processor.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

// For tests that expect nothing to happen: the condition is never met, so late messages get the
// full span to arrive.
void runFor(std::chrono::milliseconds span) {
    runUntil([] { return false; }, span);
}

// A settings portal in this process, on a connection of its own, that holds every ReadOne
// until the test answers it.
class HeldPortal {
  public:
    explicit HeldPortal(const std::string& address) : connection_(connect(address)) {
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(settingsXml, nullptr);
        // Static because GDBus keeps the pointer to the table for as long as the object is
        // registered, which is longer than this constructor runs.
        static const GDBusInterfaceVTable vtable = {&HeldPortal::onCall, nullptr, nullptr, {}};
        // The object is registered before the name is requested, so a client that finds the name
        // also finds the object behind it.
        g_dbus_connection_register_object(connection_, portalPath, node->interfaces[0], &vtable,
                                          this, nullptr, nullptr);
        g_dbus_node_info_unref(node);
        GVariant* reply = g_dbus_connection_call_sync(
            connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "RequestName", g_variant_new("(su)", portalName, 4u), G_VARIANT_TYPE("(u)"),
            G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        g_variant_unref(reply);
    }
    ~HeldPortal() {
        for (auto* invocation : held_) {
            // Each held call still owns its invocation, and replying is what releases it. The
            // flush below sends these replies out before the connection is given up.
            g_dbus_method_invocation_return_dbus_error(invocation, "org.example.Gone", "gone");
        }
        g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
        g_object_unref(connection_);
    }

    std::size_t held() const { return held_.size(); }

    void answerAll(std::uint32_t scheme) {
        for (auto* invocation : held_) {
            g_dbus_method_invocation_return_value(
                invocation, g_variant_new("(v)", g_variant_new_uint32(scheme)));
        }
        // Returning a value hands the invocation over to GDBus, so the pointers must be dropped
        // here or the destructor would answer them a second time.
        held_.clear();
    }

    // Broadcasts to every subscriber, without touching the held calls, so a signal can overtake an
    // answer.
    void settingChanged(std::uint32_t scheme) {
        g_dbus_connection_emit_signal(connection_, nullptr, portalPath, settingsInterface,
                                      "SettingChanged",
                                      g_variant_new("(ssv)", "org.freedesktop.appearance",
                                                    "color-scheme", g_variant_new_uint32(scheme)),
                                      nullptr);
    }

  private:
    static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
        // Returning without a reply is allowed; the caller goes on waiting until the invocation is
        // answered. This runs from the main context on the test's own thread, so held_ needs no
        // lock.
        static_cast<HeldPortal*>(self)->held_.push_back(invocation);
    }

    GDBusConnection* connection_;
    std::vector<GDBusMethodInvocation*> held_;
};

struct Event {
    std::string kind;
    Appearance appearance;
    AppearanceSource source;

    bool operator==(const Event&) const = default;
};

class DesktopAppearanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // GNOME's settings stay out of it: no schemas where GSettings looks.
        g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
        g_setenv("XDG_DATA_DIRS", "/nonexistent", TRUE);
        g_setenv("XDG_DATA_HOME", "/nonexistent", TRUE);
        client_ = connect(bus_.address());
        ASSERT_NE(client_, nullptr);
    }
    // Runs even when SetUp stopped at its assertion, hence the check for a client that was never
    // connected.
    void TearDown() override {
        if (client_ != nullptr) {
            g_object_unref(client_);
        }
    }

    // Both callbacks record into events_ under their own kind and capture the fixture, so the
    // returned object must not outlive the test.
    std::unique_ptr<desktop::DesktopAppearance> watch(std::chrono::milliseconds timeLimit) {
        auto record = [this](const char* kind) {
            return [this, kind](Appearance appearance, AppearanceSource source) {
                events_.push_back({kind, appearance, source});
            };
        };
        return std::make_unique<desktop::DesktopAppearance>(
            client_, Appearance::light,
            desktop::DesktopAppearance::Events{record("settled"), record("changed")},
            desktop::DesktopAppearance::Options{timeLimit});
    }

    // Declared first and so destroyed last, after the other members.
    testsupport::PrivateSessionBus bus_;
    GDBusConnection* client_ = nullptr;
    std::vector<Event> events_;
};

// A daemon may drop its appearance while the portal is still answering (on shutdown): the late
// answer and later signals must find nothing to call.
TEST_F(DesktopAppearanceTest, NothingComesAfterItIsDestroyed) {
    HeldPortal portal(bus_.address());
    auto appearance = watch(10s);
    // Waits until the read has reached the portal. Destroying the object earlier would not test an
    // answer that is still on its way.
    ASSERT_TRUE(runUntil([&] { return portal.held() == 1; }, 10s));
    appearance.reset();
    portal.answerAll(1);
    portal.settingChanged(1);
    runFor(200ms);
    EXPECT_TRUE(events_.empty());
}

// A change signalled while the first read is on its way outlives a read that then fails.
TEST_F(DesktopAppearanceTest, ASignalDuringAReadThatTimesOutIsKept) {
    HeldPortal portal(bus_.address());
    // Long enough that the signal below comes before the read's end on a busy machine too.
    auto appearance = watch(1500ms);
    ASSERT_TRUE(runUntil([&] { return portal.held() == 1; }, 10s));
    portal.settingChanged(1);
    // No answer is sent, so the read can only end by its time limit. The dark value from the
    // signal must then be what settles, not the light fallback.
    ASSERT_TRUE(runUntil([&] { return appearance->settled(); }, 10s));
    portal.settingChanged(2);
    ASSERT_TRUE(runUntil([&] { return events_.size() == 2; }, 10s));
    EXPECT_EQ(events_,
              (std::vector<Event>{{"settled", Appearance::dark, AppearanceSource::portal},
                                  {"changed", Appearance::light, AppearanceSource::portal}}));
}

// The caller's own setting may move before the desktop has answered: it is where the widgets
// start, without a change reported for it; after settling, each move is reported once.
TEST_F(DesktopAppearanceTest, TheFallbackMovesBeforeAndAfterSettling) {
    HeldPortal portal(bus_.address());
    auto appearance = watch(10s);
    ASSERT_TRUE(runUntil([&] { return portal.held() == 1; }, 10s));
    appearance->setFallback(Appearance::dark);
    EXPECT_TRUE(events_.empty());
    // 0 means no preference, so the decision falls to the fallback, which by now is dark.
    portal.answerAll(0);
    ASSERT_TRUE(runUntil([&] { return appearance->settled(); }, 10s));
    // Sets the value already in force, so no event is expected; the move to light after it
    // accounts for the single "changed" below.
    appearance->setFallback(Appearance::dark);
    appearance->setFallback(Appearance::light);
    EXPECT_EQ(events_,
              (std::vector<Event>{{"settled", Appearance::dark, AppearanceSource::fallback},
                                  {"changed", Appearance::light, AppearanceSource::fallback}}));
}

}  // namespace
