#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

std::string_view name(Choice choice);

} // namespace SceneBackend
