#pragma once

#include <CorvelCore/LocalStore.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The kinds of mini view an application's tile opens (QML reaches
// capitalised keys only).
namespace MiniKind {
Q_NAMESPACE
QML_ELEMENT
enum Kind {
    Browser,
    Calendar,
    Reminders,
    Mail,
    Notes,
    Finder,
    Music,
    Claude,
    Settings,
    WhatsApp,
    Slack,
    General
};
Q_ENUM_NS(Kind)
} // namespace MiniKind

// What the apps page knows of an application with a mini view.
struct MiniApp {
    MiniKind::Kind kind = MiniKind::General;
    // For browsers: whose history is read, the WM_CLASS names of its windows
    // and the names its window titles end with.
    std::optional<corvel::LocalStore::Browser> browser = std::nullopt;
    QStringList windowClasses = {};
    QStringList titleSuffixes = {};
    // Whether its windows are listed as the browser's open pages (Firefox's
    // mini view shows history only).
    bool windows = true;
    bool operator==(const MiniApp&) const = default;
};

namespace MiniKinds {

// The mini app of a desktop-entry id (without ".desktop"), compared exactly
// and with letter case; none or an unknown id is general.
MiniApp of(const std::optional<QString>& appID);

// Whether the kind's content is what LiveData loads (not the view's own card).
bool isLive(MiniKind::Kind kind);

} // namespace MiniKinds
