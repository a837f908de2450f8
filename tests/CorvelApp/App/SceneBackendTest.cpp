/*
 * Checks how SceneBackend picks the renderer for the app's scene. gather reads the environment
 * through a lookup function, takes the platform name and looks for render devices under a given
 * device folder. choose turns that evidence into GPU, software or whatever backend the environment
 * names. x11Tuning gives the variables to set for the software renderer, and forget clears
 * variables once Qt no longer needs them. The Gather fixture stands in a map for the environment
 * and a temporary folder for /dev.
 */
#include "App/SceneBackend.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <fstream>
#include <map>

namespace {

using SceneBackend::Choice;
using SceneBackend::Evidence;

TEST(SceneBackend, ChoiceFollowsTheEvidence)
{
    struct Row {
        const char* name;
        Evidence evidence;
        Choice choice;
    };
    // Read with the row names, each Evidence gives whether the environment names a backend, the
    // platform, whether software GL is asked for and whether a GPU device is there. A named
    // backend beats everything; an offscreen or minimal platform, a software GL request or no GPU
    // device each give software.
    const Row rows[] = {
        {"a GPU on X11", {false, "xcb", false, true}, Choice::gpu},
        {"a GPU on Wayland", {false, "wayland", false, true}, Choice::gpu},
        {"no GPU device: Mesa draws in software", {false, "xcb", false, false}, Choice::software},
        {"software GL asked for despite a GPU", {false, "xcb", true, true}, Choice::software},
        {"off screen with a GPU", {false, "offscreen", false, true}, Choice::software},
        {"minimal platform", {false, "minimal", false, true}, Choice::software},
        {"the environment names a backend", {true, "xcb", false, false}, Choice::environment},
        {"the environment wins off screen too", {true, "offscreen", true, false}, Choice::environment},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SceneBackend::choose(row.evidence), row.choice);
    }
}

class Gather : public ::testing::Test {
protected:
    SceneBackend::Environment environment()
    {
        // The lookup reads m_env when it is called, not when it is made, so a test may change
        // m_env between gathers; a name not in the map gives none.
        return [this](const char* name) -> std::optional<std::string> {
            const auto it = m_env.find(name);
            return it == m_env.end() ? std::nullopt : std::optional(it->second);
        };
    }
    void device(const std::string& relative)
    {
        const auto path = m_dev / relative;
        std::filesystem::create_directories(path.parent_path());
        // An empty file is enough: only the name under the device folder matters.
        std::ofstream(path) << "";
    }
    Evidence gather() { return SceneBackend::gather(environment(), "xcb", m_dev.path()); }

    corvel::test::TempDir m_dev;
    std::map<std::string, std::string> m_env;
};

TEST_F(Gather, GpuDevices)
{
    EXPECT_FALSE(gather().gpuDevice) << "no /dev/dri at all";
    device("dri/card0");
    // dri/card0 alone gives no GPU and dri/renderD128 gives one; nvidia0 straight in the device
    // folder gives one too.
    EXPECT_FALSE(gather().gpuDevice) << "a display controller alone renders nothing";
    device("dri/renderD128");
    EXPECT_TRUE(gather().gpuDevice);

    corvel::test::TempDir other;
    std::ofstream(other / "nvidia0") << "";
    EXPECT_TRUE(SceneBackend::gather(environment(), "xcb", other.path()).gpuDevice) << "NVIDIA's own driver";
    EXPECT_EQ(gather().platform, "xcb");
}

TEST_F(Gather, SoftwareGlSwitches)
{
    struct Row {
        const char* variable;
        const char* value;
        bool software;
    };
    const Row rows[] = {
        {"LIBGL_ALWAYS_SOFTWARE", "1", true},     {"LIBGL_ALWAYS_SOFTWARE", "true", true},
        {"LIBGL_ALWAYS_SOFTWARE", "YES", true},   {"LIBGL_ALWAYS_SOFTWARE", "0", false},
        {"LIBGL_ALWAYS_SOFTWARE", "false", false}, {"LIBGL_ALWAYS_SOFTWARE", "", false},
        {"GALLIUM_DRIVER", "llvmpipe", true},     {"GALLIUM_DRIVER", "softpipe", true},
        {"GALLIUM_DRIVER", "radeonsi", false},    {"GALLIUM_DRIVER", "zink", false},
    };
    EXPECT_FALSE(gather().softwareGlAsked);
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.variable) + "=" + row.value);
        // Each row replaces the whole map, so exactly one variable is set at a time; YES counts
        // like 1 or true, and an empty value counts like 0.
        m_env = {{row.variable, row.value}};
        EXPECT_EQ(gather().softwareGlAsked, row.software);
    }
}

TEST_F(Gather, BackendNamedInTheEnvironment)
{
    EXPECT_FALSE(gather().namedInEnvironment);
    for (const char* variable : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE", "QSG_RHI_BACKEND"}) {
        SCOPED_TRACE(variable);
        m_env = {{variable, "software"}};
        EXPECT_TRUE(gather().namedInEnvironment);
        m_env = {{variable, ""}};
        EXPECT_FALSE(gather().namedInEnvironment) << "set but empty names nothing";
    }
}

TEST_F(Gather, X11IsTunedForTheSoftwareRenderer)
{
    using Tuning = std::vector<std::pair<std::string, std::string>>;
    // The only tuning expected: an update idle time of 0.
    const Tuning tuned{{"QT_QPA_UPDATE_IDLE_TIME", "0"}};
    struct Row {
        const char* name;
        std::map<std::string, std::string> env;
        bool gpu;
        Tuning tuning;
    };
    // A named backend other than software, or a QT_QPA_UPDATE_IDLE_TIME the user already set,
    // gives no tuning even without a GPU. A GPU with no software request and an on-screen platform
    // gives none either.
    const Row rows[] = {
        {"no GPU: the software renderer", {}, false, tuned},
        {"a GPU draws: Qt as it is", {}, true, {}},
        {"software GL asked for", {{"LIBGL_ALWAYS_SOFTWARE", "1"}}, true, tuned},
        {"off screen", {{"QT_QPA_PLATFORM", "offscreen"}}, true, tuned},
        {"the environment names the software renderer", {{"QT_QUICK_BACKEND", "software"}}, true, tuned},
        {"the environment names another backend", {{"QT_QUICK_BACKEND", "rhi"}}, false, {}},
        {"the user's own setting stays", {{"QT_QPA_UPDATE_IDLE_TIME", "5"}}, false, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_env = row.env;
        corvel::test::TempDir dev;
        if (row.gpu) {
            std::filesystem::create_directories(dev / "dri");
            std::ofstream(dev / "dri" / "renderD128") << "";
        }
        // The platform passed to gather is the row's QT_QPA_PLATFORM, or an empty name when the
        // row sets none.
        const auto platform = m_env.count("QT_QPA_PLATFORM") ? m_env.at("QT_QPA_PLATFORM") : std::string();
        EXPECT_EQ(
            SceneBackend::x11Tuning(SceneBackend::gather(environment(), platform, dev.path()), environment()),
            row.tuning);
    }
}

TEST(SceneBackend, TheTuningLeavesTheEnvironmentOnceQtHasReadIt)
{
    // Programs the app starts must not inherit it.
    int argc = 1;
    char name[] = "quelby";
    char* argv[] = {name, nullptr};
    // An application object is made so that events can be sent through QCoreApplication below.
    QCoreApplication app(argc, argv);
    qputenv("QT_XCB_SOMETHING_ELSE", "1");
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    SceneBackend::forget({"QT_XCB_SOMETHING_ELSE", "QT_QPA_UPDATE_IDLE_TIME"});
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_XCB_SOMETHING_ELSE")) << "any other at once";
    EXPECT_TRUE(qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) << "read at the first update";
    QObject window;
    // The update idle time stays set through this timer event and is gone only after the
    // UpdateRequest below; any other name in the list is cleared by the call to forget itself.
    QEvent other(QEvent::Timer);
    QCoreApplication::sendEvent(&window, &other);
    EXPECT_TRUE(qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"));
    QEvent update(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &update);
    EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"));
}

} // namespace
