#pragma once

#include <CorvelCore/AgentRegistry.h>

#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QJSEngine;
class QQmlEngine;

// The icon that stands for each coding agent, and the agent the glyphs draw
// when given none. Icons are identifiers for the views' icon cache: a theme
// icon as "theme:<name>" or an image file's path; empty when the agent has no
// icon of its own (the views then draw its monogram tile). One instance for
// the process, on the GUI thread.
class AgentIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The primary agent's kind (corvel::AgentKind as a number).
    Q_PROPERTY(int primaryKind READ primaryKindValue NOTIFY primaryKindChanged FINAL)
public:
    static AgentIcons& shared();
    static AgentIcons* create(QQmlEngine*, QJSEngine*);

    corvel::AgentKind primaryKind() const { return m_primaryKind; }
    void setPrimaryKind(corvel::AgentKind kind);

    // The desktop entry a tool scan found for the agent; nothing removes the entry.
    void setURL(corvel::AgentKind kind, const std::optional<QString>& entry);
    std::optional<QString> url(corvel::AgentKind kind) const;

    // The agent's icon: none for an agent without an application of its
    // own; else the scanned entry's icon, else the first icon application of
    // its row that is installed.
    QString icon(corvel::AgentKind kind);
    // The icon a desktop entry names; empty when it names none that exists.
    QString icon(const QString& entryPath);
    Q_INVOKABLE QString iconFor(int kind);

    // Where desktop entries are looked up by application id ($XDG_DATA_HOME
    // and $XDG_DATA_DIRS "applications" folders unless set).
    void setApplicationFolders(std::vector<std::string> folders);

Q_SIGNALS:
    void primaryKindChanged();
    void iconsChanged();

private:
    AgentIcons() = default;
    int primaryKindValue() const { return static_cast<int>(m_primaryKind); }
    QString iconOfApplication(const std::string& id);

    corvel::AgentKind m_primaryKind = corvel::AgentKind::claude;
    std::map<corvel::AgentKind, QString> m_urls;
    std::map<corvel::AgentKind, QString> m_byKind;
    QHash<QString, QString> m_byEntry;
    std::optional<std::vector<std::string>> m_folders;
};
