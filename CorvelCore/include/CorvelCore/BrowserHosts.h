#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Where each browser looks for the manifest of a native messaging host, and
// the manifest that lets Quelby's extension start quelby-browser-host.
// Browsers in Flatpak or Snap sandboxes read other folders and cannot start
// a program outside their sandbox, so they are not reached.
namespace corvel::BrowserHosts {

// The host's name in the manifests and in the extension's connectNative().
inline constexpr std::string_view hostName = "com.ferrolin.quelby";
// The extension's id in Chromium and its kin: fixed by the "key" of its manifest.
inline constexpr std::string_view chromiumExtension = "ljclfbcnibeailagmkaedehbakdgkjle";
// The extension's id in Firefox: its manifest's gecko id.
inline constexpr std::string_view firefoxExtension = "browser@quelby.ferrolin.com";

enum class Family { chromium, firefox };

// One browser's manifest folder, written only when `configuration` exists
// (the browser has been run by this user).
struct Place {
    std::string browser; // its desktop entry's id
    Family family;
    std::filesystem::path configuration;
    std::filesystem::path manifests;
};

// Every place, in a fixed order: Chromium, Google Chrome, Brave and Edge under
// `configHome` ($XDG_CONFIG_HOME, else ~/.config), Firefox under `home`
// (~/.mozilla/native-messaging-hosts, which Firefox reads even when its
// profiles live in `configHome`/mozilla).
std::vector<Place> places(const std::filesystem::path& home, const std::filesystem::path& configHome);

// The manifest for a browser family naming the host at `host` (an absolute path).
nlohmann::json manifest(Family family, const std::filesystem::path& host);

struct Outcome {
    std::string browser;
    std::filesystem::path file;
    bool written = false; // false: it already said the same, or writing failed
    std::error_code error;
};

// Writes the manifest into the place of each browser whose configuration
// folder exists, creating the manifest folder; a manifest that already holds
// the same text is left alone. One outcome per browser found.
std::vector<Outcome> install(const std::filesystem::path& home, const std::filesystem::path& configHome,
                             const std::filesystem::path& host);

// $XDG_CONFIG_HOME when absolute, else `home`/.config.
std::filesystem::path configHome(const std::filesystem::path& home);

} // namespace corvel::BrowserHosts
