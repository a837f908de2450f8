#pragma once

#include "Modules/Integrations/Connection.h"

#include <QList>
#include <QString>

#include <functional>

class GoogleCalendarFeed;
class IntegrationsHub;
class LiveHTTP;

// The Google services the mail page and the next-meeting calendar use: the
// authorised GET, the connections, the report of a refused credential and
// the shared calendar feed.
struct GoogleLink {
    LiveHTTP* http = nullptr;
    std::function<QList<Connection>()> connections;
    std::function<void(const QString& connectionID)> rejected;
    GoogleCalendarFeed* feed = nullptr;

    // Over the hub's integrations state (made on first use).
    static GoogleLink standard(IntegrationsHub& hub);
};
