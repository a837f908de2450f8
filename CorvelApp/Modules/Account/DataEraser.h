#pragma once

#include <qcoro/qcorotask.h>

#include <filesystem>
#include <optional>

class AccountState;
class Defaults;
class IntegrationsState;
class LoginItem;

// Deletes everything the app keeps about the user on this computer: every
// connected service, the account, then the app's folders, its settings and
// its autostart entry. Nothing outside the app's own places is touched.
namespace DataEraser {

struct Places {
    std::filesystem::path support;                        // the support folder (vault, documents, "device-id")
    std::optional<std::filesystem::path> caches;          // rendered logos
    std::optional<std::filesystem::path> configuration;   // the settings' folder
    std::optional<std::filesystem::path> connections;     // the sealed connections' folder
    // $XDG_DATA_HOME/Corvel, $XDG_CACHE_HOME/Quelby, $XDG_CONFIG_HOME/Quelby
    // and $XDG_DATA_HOME/Quelby (each variable's ~ fallback when unset).
    static Places standard();
};

// Disconnects every connection (revoking Google grants in the background),
// signs the account out, waits `pause` seconds for the revocations to leave,
// switches opening at login off and removes the files. True when every
// place is gone; nothing is written to any of them again by this process then.
QCoro::Task<bool> eraseAll(AccountState& account, IntegrationsState* integrations, LoginItem* loginItem,
                           Defaults* defaults, Places places, double pause = 1.2);

// Removes the folders and forgets every setting; missing folders are no
// error. True when nothing of them is left.
bool removeFiles(const Places& places, Defaults* defaults);

} // namespace DataEraser
