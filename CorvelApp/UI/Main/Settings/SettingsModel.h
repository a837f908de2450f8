#pragma once

#include "Base/QueuedWrites.h"
#include "UI/Main/Settings/DataExport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>

class Defaults;
class MainContext;
struct BehaviorConfig;

// What the Settings page reads and writes beyond the owners' own operations:
// the AI helper's and the tray's switches, the AI state line, the version,
// the hot keys' failures, the service's pages, and the data export.
class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("UI/Main/Window/MainContext.h")
    Q_PROPERTY(MainContext* context READ context WRITE setContext NOTIFY contextChanged FINAL)
    // The panel's behaviour switches, in its stored configuration.
    Q_PROPERTY(bool openOnHover READ openOnHover WRITE setOpenOnHover NOTIFY behaviorChanged FINAL)
    Q_PROPERTY(bool peekOnHover READ peekOnHover WRITE setPeekOnHover NOTIFY behaviorChanged FINAL)
    Q_PROPERTY(bool sounds READ sounds WRITE setSounds NOTIFY behaviorChanged FINAL)
    // What went wrong with the stored settings and documents, one sentence a line.
    Q_PROPERTY(QString problems READ problemsText NOTIFY problemsChanged FINAL)
    // A Gmail or Google Calendar connection that can raise alerts exists.
    Q_PROPERTY(bool googleAlertSources READ googleAlertSources NOTIFY sourcesChanged FINAL)
    Q_PROPERTY(QString aiModel READ aiModel NOTIFY settingsChanged FINAL)
    Q_PROPERTY(QString version READ version CONSTANT FINAL)
    Q_PROPERTY(QString build READ build CONSTANT FINAL)
    Q_PROPERTY(QString supportMail READ supportMail CONSTANT FINAL)
    // The last export's outcome: a sentence (empty before any), and whether it worked.
    Q_PROPERTY(QString exportMessage READ exportMessage NOTIFY exportChanged FINAL)
    Q_PROPERTY(bool exportFailed READ exportFailed NOTIFY exportChanged FINAL)
public:
    static inline const QString aiEnabledKey = QStringLiteral("ai.enabled");
    static inline const QString clipboardOfferKey = QStringLiteral("clipboard.offer");
    static inline const QString aiModelKey = QStringLiteral("ai.model");

    explicit SettingsModel(QObject* parent = nullptr);

    MainContext* context() const { return m_context; }
    void setContext(MainContext* context);

    // The stored switches, read once by the page that shows them.
    Q_INVOKABLE bool aiEnabled() const;
    Q_INVOKABLE void setAiEnabled(bool on);
    Q_INVOKABLE bool offersClipboard() const;
    Q_INVOKABLE void setOffersClipboard(bool on);
    QString aiModel() const;
    QStringList problems() const;
    QString problemsText() const { return problems().join(QLatin1Char('\n')); }
    bool googleAlertSources() const;

    bool openOnHover() const;
    void setOpenOnHover(bool on);
    bool peekOnHover() const;
    void setPeekOnHover(bool on);
    bool sounds() const;
    void setSounds(bool on);

    // "Ready", or "Off" with why: {detail, status, ready}.
    Q_INVOKABLE QVariantMap aiState(bool enabled, bool hasKey) const;

    static QString version();
    static QString build();
    static QString supportMail();

    // What the settings page appends to a hot key's detail when its
    // registration failed; empty when it did not.
    static QString hotKeyProblem(std::optional<qint32> status);
    Q_INVOKABLE QString hotKeyDetail(int id) const;

    Q_INVOKABLE QUrl privacyPage() const;
    Q_INVOKABLE QUrl downloadPage() const;
    Q_INVOKABLE QUrl website() const;
    Q_INVOKABLE QUrl mailSupport() const;

    // The desktop's accessibility settings, where it has them.
    Q_INVOKABLE void openAccessibilitySettings();
    // Shows the support folder in the file manager; `create` makes it first.
    Q_INVOKABLE void showDataFolder(bool create);
    // Exports the documents into `folder` (a local folder address) off the
    // GUI thread, then shows the new folder, or says why not (exportChanged).
    Q_INVOKABLE void exportTo(const QUrl& folder);
    // Asks where, then exports there; a cancelled choice does nothing.
    Q_INVOKABLE void exportData();

    QString exportMessage() const { return m_exportMessage; }
    bool exportFailed() const { return m_exportFailed; }

    // Where the documents are; the standard support folder unless a test says.
    std::optional<std::filesystem::path> supportOverride;

Q_SIGNALS:
    void contextChanged();
    void settingsChanged();
    void behaviorChanged();
    void problemsChanged();
    void sourcesChanged();
    void exportChanged();

private:
    std::filesystem::path support() const;
    Defaults& store() const;
    void changeBehavior(bool BehaviorConfig::*field, bool on);
    void exported(const DataExport::Result& result);

    QPointer<MainContext> m_context;
    QString m_exportMessage;
    bool m_exportFailed = false;
    std::deque<std::shared_ptr<DataExport::Result>> m_exportsMade; // filled in on the writer, in order
    // Each export a write of its own, made when the user asks and never again unasked.
    QueuedWrites m_exports{QueuedWrites::AtQuit::dropped};
    int m_exportsAsked = 0;
};
