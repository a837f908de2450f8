/*
 * Installs a native-messaging host manifest for each listed browser whose configuration folder
 * exists. places lists four Chromium-family browsers under the config home and Firefox under the
 * home folder. manifest builds the JSON that names the host executable and the one extension
 * allowed to call it. install writes that JSON through AtomicFile only when the text on disk
 * differs, and reports one outcome per browser it visits.
 */
#include "CorvelCore/BrowserHosts.h"

#include "CorvelCore/AtomicFile.h"

#include <cstdlib>

namespace corvel::BrowserHosts {

std::vector<Place> places(const std::filesystem::path& home, const std::filesystem::path& configHome)
{
    // Each Chromium-family browser keeps its manifests in a NativeMessagingHosts folder inside its
    // own configuration folder.
    const auto chromium = [&configHome](const char* browser, const std::filesystem::path& folder) {
        return Place{browser, Family::chromium, configHome / folder,
                     configHome / folder / "NativeMessagingHosts"};
    };
    // Firefox has been run when either of its folders exists; it reads the
    // manifests from the older one only.
    std::filesystem::path firefox = home / ".mozilla";
    std::error_code error;
    if (!std::filesystem::is_directory(firefox, error) &&
        std::filesystem::is_directory(configHome / "mozilla", error))
        firefox = configHome / "mozilla";
    return {
        chromium("chromium", "chromium"),
        chromium("google-chrome", "google-chrome"),
        chromium("brave-browser", "BraveSoftware/Brave-Browser"),
        chromium("microsoft-edge", "microsoft-edge"),
        Place{"firefox", Family::firefox, firefox, home / ".mozilla" / "native-messaging-hosts"},
    };
}

nlohmann::json manifest(Family family, const std::filesystem::path& host)
{
    nlohmann::json out{
        {"name", hostName},
        {"description", "Quelby's site blocking: tells the app the address of the front tab"},
        {"path", host.string()},
        {"type", "stdio"},
    };
    // Chromium lists allowed callers as extension origin URLs, Firefox as extension ids.
    if (family == Family::chromium)
        out["allowed_origins"] = {"chrome-extension://" + std::string(chromiumExtension) + "/"};
    else
        out["allowed_extensions"] = {firefoxExtension};
    return out;
}

std::vector<Outcome> install(const std::filesystem::path& home, const std::filesystem::path& configHome,
                             const std::filesystem::path& host)
{
    std::vector<Outcome> outcomes;
    for (const Place& place : places(home, configHome)) {
        std::error_code error;
        // A browser with no configuration folder counts as never run and gets no outcome entry at
        // all.
        if (!std::filesystem::is_directory(place.configuration, error))
            continue;
        Outcome outcome{place.browser, place.manifests / (std::string(hostName) + ".json"), false, {}};
        const std::string text = manifest(place.family, host).dump(2) + "\n";
        std::filesystem::create_directories(place.manifests, outcome.error);
        if (!outcome.error) {
            std::string current;
            // A failed read, such as a missing file, or different content leads to a rewrite. An
            // identical file leaves written false and the error clear.
            if (AtomicFile::read(outcome.file, current) || current != text) {
                // 0644 applies only to a new file, because AtomicFile::write keeps the mode of a
                // file already there.
                outcome.error = AtomicFile::write(outcome.file, text, 0644);
                outcome.written = !outcome.error;
            }
        }
        outcomes.push_back(std::move(outcome));
    }
    return outcomes;
}

std::filesystem::path configHome(const std::filesystem::path& home)
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An unset or relative XDG_CONFIG_HOME falls back to home/.config.
    if (config && std::filesystem::path(config).is_absolute())
        return config;
    return home / ".config";
}

} // namespace corvel::BrowserHosts
