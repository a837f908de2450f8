/*
 * Builds a GoogleLink over the hub's integrations state; the lambdas hold a raw hub pointer, so
 * the hub must outlive the link.
 */
#include "Modules/Mail/GoogleLink.h"

#include "Modules/Integrations/IntegrationsState.h"

GoogleLink GoogleLink::standard(IntegrationsHub& hub)
{
    IntegrationsHub* owner = &hub;
    GoogleLink link;
    link.http = &hub.http();
    link.connections = [owner] { return owner->configure().store().connections(); };
    link.rejected = [owner](const QString& id) { owner->configure().markNeedsReconnect(id); };
    link.feed = &hub.calendarFeed();
    return link;
}
