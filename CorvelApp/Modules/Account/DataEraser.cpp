#include "Modules/Account/DataEraser.h"

#include "Base/Defaults.h"
#include "Base/Logging.h"
#include "Base/QueuedWrites.h"
#include "Modules/Account/AccountState.h"
#include "Modules/Account/LoginItem.h"
#include "Modules/Integrations/IntegrationsState.h"

#include <CorvelCore/CorvelPaths.h>
#include <CorvelCore/PrivateFiles.h>
#include <CorvelCore/WriteHold.h>

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <cstdlib>
#include <vector>

namespace {

std::filesystem::path xdg(const char* variable, const char* fallback)
{
    if (const char* value = std::getenv(variable); value && *value == '/')
        return value;
    return corvel::CorvelPaths::homeDirectory() / fallback;
}

// A link in the folder's place is the user's (a dotfiles folder, another
// disk) and the app kept its data through it: the link and the folder it
// leads to stay, and everything in that folder goes. One the app never
// followed (to another user's folder, or /tmp) is left alone, and the erase
// is not done.
bool emptyLinkedFolder(const std::filesystem::path& link)
{
    if (const std::error_code refused = corvel::PrivateFiles::checkLink(link)) {
        qCWarning(lcAccounts, "could not erase what %s leads to: %s", link.c_str(), refused.message().c_str());
        return false;
    }
    std::error_code error;
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(link, error))
        entries.push_back(entry.path());
    // Each entry goes as it is: a link inside is removed, never followed.
    for (const std::filesystem::path& entry : entries) {
        std::error_code failed;
        std::filesystem::remove_all(entry, failed);
        if (failed)
            qCWarning(lcAccounts, "could not erase %s: %s", entry.c_str(), failed.message().c_str());
    }
    return !error && std::filesystem::is_empty(link, error) && !error;
}

bool removeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(folder, error)))
        return emptyLinkedFolder(folder);
    std::filesystem::remove_all(folder, error);
    if (error)
        qCWarning(lcAccounts, "could not erase %s: %s", folder.c_str(), error.message().c_str());
    return !std::filesystem::exists(std::filesystem::symlink_status(folder, error));
}

} // namespace

namespace DataEraser {

Places Places::standard()
{
    Places places;
    places.support = corvel::CorvelPaths::supportDirectory();
    places.caches = xdg("XDG_CACHE_HOME", ".cache") / "Quelby";
    places.configuration = Defaults::standardPath().parent_path();
    places.connections = ConnectionStore::defaultFile().parent_path();
    return places;
}

bool removeFiles(const Places& places, Defaults* defaults)
{
    bool gone = removeFolder(places.support);
    // The sealed connections and every copy set aside beside them.
    if (places.connections)
        gone = removeFolder(*places.connections) && gone;
    if (places.caches)
        gone = removeFolder(*places.caches) && gone;
    if (defaults) {
        defaults->removeAll();
        defaults->sync();
    }
    // After the settings were written empty, so their file goes too.
    if (places.configuration)
        gone = removeFolder(*places.configuration) && gone;
    return gone;
}

QCoro::Task<bool> eraseAll(AccountState& account, IntegrationsState* integrations, LoginItem* loginItem,
                           Defaults* defaults, Places places, double pause)
{
    if (integrations) {
        const QList<Connection> list = integrations->store().connections();
        for (const Connection& connection : list)
            integrations->disconnect(connection.id);
    }
    account.signOut();
    if (pause > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(qint64(pause * 1000)));
    if (loginItem)
        loginItem->change(false);
    // Saves still on their way would land in the folders as they go (or
    // after): every store's are made first. Nothing is asked for between this
    // and the hold below, which the writes after it meet.
    QueuedWrites::waitForAll();
    const bool gone = removeFiles(places, defaults);
    // The quitting app's last saves must not bring any of it back.
    if (gone) {
        std::vector<std::filesystem::path> held{places.support};
        for (const auto& place : {places.caches, places.configuration, places.connections})
            if (place)
                held.push_back(*place);
        corvel::WriteHold::holdUnder(held);
    }
    co_return gone;
}

} // namespace DataEraser
