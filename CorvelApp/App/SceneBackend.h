#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Which scene-graph backend draws the app's windows. OpenGL pays only with a
// GPU behind it: on Mesa's software rasteriser every frame redraws the whole
// window on the CPU with a dozen helper threads, while Qt Quick's software
// renderer redraws only what changed. So the software renderer is chosen
// wherever OpenGL would be drawn in software, and Qt keeps its default where
// a GPU may draw. Chosen once, before the first window.
namespace SceneBackend {

enum class Choice {
    environment, // QT_QUICK_BACKEND (or QSG_RHI_BACKEND) names one: Qt follows it
    software,    // Qt Quick's software renderer
    gpu,         // Qt's default graphics API (OpenGL here)
};

// What the choice rests on; each is cheap to find out.
struct Evidence {
    bool namedInEnvironment = false;
    // The Qt platform plugin's name ("xcb", "offscreen", ...).
    std::string platform;
    // LIBGL_ALWAYS_SOFTWARE is on, or GALLIUM_DRIVER names a software rasteriser.
    bool softwareGlAsked = false;
    // A DRM render node (/dev/dri/renderD*) or an NVIDIA device (/dev/nvidia0):
    // without either, Mesa can only rasterise in software.
    bool gpuDevice = false;
};

using Environment = std::function<std::optional<std::string>(const char* name)>;

Choice choose(const Evidence& evidence);

// The evidence from `environment`, the platform's name and the device folder `dev`.
Evidence gather(const Environment& environment, std::string platform, const std::filesystem::path& dev);

// Gathers the evidence of this process and sets the graphics API when the
// software renderer is chosen. Needs the application object; call before any
// Qt Quick window exists.
Choice apply();

// Qt's drawing tuned for what the software renderer draws at rest, a few
// small pictures a second: a frame is drawn as soon as it is asked for rather
// than up to 5 ms later, which wakes the process a second time for each
// change. (Pictures keep going through shared memory: in the request itself a
// large one would reach the X server in pieces, apart from the window shape
// sent with it.) The variables (Qt's) to set, with their values, when
// `evidence` (gathered before the application object exists, the platform
// named only by QT_QPA_PLATFORM, if at all) leads to the software renderer or
// the environment names it; a variable the environment sets already is left
// as it is.
std::vector<std::pair<std::string, std::string>> x11Tuning(const Evidence& evidence,
                                                           const Environment& environment);

// Sets x11Tuning() for this process and returns the variables it set. Call
// before the application object exists.
std::vector<std::string> prepare();

// Takes the variables prepare() set out of the environment again once Qt has
// read them, so that the programs the app starts do not inherit them:
// QT_QPA_UPDATE_IDLE_TIME after the first update a window asks for (read
// then), any other at once. Call right after the application object is made.
void forget(const std::vector<std::string>& variables);

std::string_view name(Choice choice);

} // namespace SceneBackend
