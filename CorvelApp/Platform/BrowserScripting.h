#pragma once

#include "Platform/PermissionProbe.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

// One open tab of a browser, as its extension lists it.
struct BrowserTab {
    qint64 id = 0;
    qint64 window = 0;
    QString title;
    QUrl url;
    bool active = false;
    bool operator==(const BrowserTab&) const = default;
};

// A browser's open tabs, window by window in the browser's order.
struct BrowserTabList {
    std::vector<BrowserTab> tabs;
    // All tabs open and the windows they are in; a long list is cut short,
    // and these still count every tab.
    qint64 total = 0;
    qint64 windows = 0;
    bool operator==(const BrowserTabList&) const = default;
};

// The front tab of the user's browsers, named by their desktop-entry ids:
// its address, loading another address in it, and whether this app may do
// either. GUI thread; every operation answers later.
class BrowserScripting : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The address of the browser's front tab; none when it cannot be read.
    virtual QCoro::Task<std::optional<QUrl>> frontURL(QString browser) = 0;
    // Loads the address in the browser's front tab.
    virtual QCoro::Task<> navigate(QString browser, QString address) = 0;
    // Whether this app may read and change the browser's tabs; `ask` lets the
    // desktop ask the user.
    virtual QCoro::Task<AutomationState> permission(QString browser, bool ask) = 0;
    // Opens where the user lets this app read the browsers; false when there is no such place.
    virtual bool openSettings() { return false; }

    // Whether the browser's open tabs can be listed now; `reachable` tells of changes.
    virtual bool listsTabs(const QString& browser) const
    {
        Q_UNUSED(browser);
        return false;
    }
    // The browser's open tabs; none when they cannot be read now.
    virtual QCoro::Task<std::optional<BrowserTabList>> tabs(QString browser)
    {
        Q_UNUSED(browser);
        co_return std::nullopt;
    }
    // Brings the tab forward in its window and its window to the front.
    virtual void selectTab(const QString& browser, const BrowserTab& tab)
    {
        Q_UNUSED(browser);
        Q_UNUSED(tab);
    }

Q_SIGNALS:
    // The browser came within reach or went out of it (its consent may have changed).
    void reachable(const QString& browser);
    // The browser told a new front-tab address.
    void reported(const QString& browser);
};

// Reads no browser: no address is ever known, loading does nothing, and the
// consent of each browser is what `states` says (not running without an entry).
class DemoBrowserScripting final : public BrowserScripting {
    Q_OBJECT
public:
    explicit DemoBrowserScripting(QHash<QString, AutomationState> states = {}, QObject* parent = nullptr)
        : BrowserScripting(parent), states(std::move(states))
    {}

    QHash<QString, AutomationState> states;

    QCoro::Task<std::optional<QUrl>> frontURL(QString) override { co_return std::nullopt; }
    QCoro::Task<> navigate(QString, QString) override { co_return; }
    QCoro::Task<AutomationState> permission(QString browser, bool) override
    {
        co_return states.value(browser, AutomationState::notRunning);
    }
};
