/*
 * Backs the Settings page: it reads and writes switches through the features' settings store and
 * the panel model's configuration, gathers problem sentences, builds service addresses from the
 * account's API base, and runs data exports. Without a context most members do nothing or return a
 * default, and the getters of the switches then report true. Each export is a separate write on
 * m_exports, with a shared Result pushed onto m_exportsMade that the written handler pops, oldest
 * first, and passes to exported.
 */
#include "UI/Main/Settings/SettingsModel.h"

#include "Base/Defaults.h"
#include "Modules/AI/AIClient.h"
#include "Modules/Account/AccountState.h"
#include "Modules/Clipboard/ClipboardState.h"
#include "Modules/Features.h"
#include "Modules/Integrations/IntegrationsState.h"
#include "Modules/Notes/NotesState.h"
#include "Modules/Permissions/PermissionCenter.h"
#include "Modules/Planner/PlannerStore.h"
#include "Panel/CorvelConfig.h"
#include "Panel/CorvelModel.h"
#include "Platform/HotKeys.h"
#include "UI/Main/Settings/DataExport.h"
#include "UI/Main/Window/AppMenuActions.h"
#include "UI/Main/Window/MainContext.h"

#include <CorvelCore/CorvelPaths.h>

#include <QCoreApplication>
#include <QDate>

#include <cerrno>

SettingsModel::SettingsModel(QObject* parent) : QObject(parent)
{
    // Each export is a write of its own, so they end in the order they were asked for.
    connect(&m_exports, &QueuedWrites::written, this, [this] {
        // Pops the oldest pending result, which relies on the writes finishing in the order they
        // were submitted; an empty queue means there is nothing to report.
        if (m_exportsMade.empty())
            return;
        const std::shared_ptr<DataExport::Result> made = m_exportsMade.front();
        m_exportsMade.pop_front();
        exported(*made);
    });
}

// The features' own settings store, which the AI client and the clipboard read.
Defaults& SettingsModel::store() const
{
    // Dereferences m_context without a check, so every caller tests it first.
    return m_context->model()->features().ai().defaults();
}

void SettingsModel::setContext(MainContext* context)
{
    // Setting the same context again emits nothing; the old model's connections to this object are
    // removed before the switch.
    if (context == m_context)
        return;
    if (m_context)
        disconnect(m_context->model(), nullptr, this, nullptr);
    m_context = context;
    if (context) {
        // Every source that can change problems() signals problemsChanged, and sourcesChanged is
        // tied to the connection store only when integrations exist.
        connect(context->model(), &CorvelModel::configChanged, this, &SettingsModel::behaviorChanged);
        Features& features = context->model()->features();
        connect(&store(), &Defaults::lastErrorChanged, this, &SettingsModel::problemsChanged);
        connect(&features.planner(), &PlannerStore::errorChanged, this, &SettingsModel::problemsChanged);
        connect(&features.notes(), &NotesState::errorChanged, this, &SettingsModel::problemsChanged);
        if (IntegrationsState* integrations = features.integrations())
            connect(&integrations->store(), &ConnectionStore::connectionsChanged, this,
                    &SettingsModel::sourcesChanged);
    }
    // settingsChanged is emitted as well, so the page rereads the values that come from the new
    // context's store.
    Q_EMIT contextChanged();
    Q_EMIT settingsChanged();
}

bool SettingsModel::aiEnabled() const
{
    // A switch that was never stored counts as on.
    return !m_context || store().boolean(aiEnabledKey).value_or(true);
}

void SettingsModel::setAiEnabled(bool on)
{
    if (!m_context)
        return;
    store().setBool(aiEnabledKey, on);
    m_context->model()->features().ai().recheck();
    Q_EMIT settingsChanged();
}

bool SettingsModel::offersClipboard() const
{
    return !m_context || ClipboardState::offers(store());
}

void SettingsModel::setOffersClipboard(bool on)
{
    if (m_context)
        store().setBool(clipboardOfferKey, on);
}

QString SettingsModel::aiModel() const
{
    const std::optional<QString> stored = m_context ? store().string(aiModelKey) : std::nullopt;
    // A missing or empty stored name falls back to the fixed default model name.
    return stored && !stored->isEmpty() ? *stored : QStringLiteral("zai.glm-5");
}

QStringList SettingsModel::problems() const
{
    if (!m_context)
        return {};
    Features& features = m_context->model()->features();
    QStringList list;
    // Sentences come in the order settings store, planner, notes; empty ones are skipped, so the
    // list is empty when nothing is wrong.
    for (const QString& problem : {store().lastError(), features.planner().error(), features.notes().error()})
        if (!problem.isEmpty())
            list << problem;
    return list;
}

bool SettingsModel::googleAlertSources() const
{
    IntegrationsState* integrations = m_context ? m_context->model()->features().integrations() : nullptr;
    if (!integrations)
        return false;
    // Returns true at the first connection of either app that does not need reconnecting;
    // connections that need it do not count.
    for (const QString& app : {QStringLiteral("gmail"), QStringLiteral("google-calendar")})
        for (const Connection& connection : integrations->store().connections(app))
            if (!connection.needsReconnect)
                return true;
    return false;
}

bool SettingsModel::openOnHover() const
{
    return !m_context || m_context->model()->config().behavior.openOnHover;
}

void SettingsModel::setOpenOnHover(bool on)
{
    changeBehavior(&BehaviorConfig::openOnHover, on);
}

bool SettingsModel::peekOnHover() const
{
    return !m_context || m_context->model()->config().behavior.peekOnHover;
}

void SettingsModel::setPeekOnHover(bool on)
{
    changeBehavior(&BehaviorConfig::peekOnHover, on);
}

bool SettingsModel::sounds() const
{
    return !m_context || m_context->model()->config().behavior.sounds;
}

void SettingsModel::setSounds(bool on)
{
    changeBehavior(&BehaviorConfig::sounds, on);
}

// Through the model, which stores the configuration and applies it.
void SettingsModel::changeBehavior(bool BehaviorConfig::*field, bool on)
{
    if (!m_context)
        return;
    // The whole configuration is copied, one field is set through the member pointer, and the copy
    // is handed back to the model; for example setSounds(false) stores a configuration whose
    // behavior.sounds is false.
    CorvelConfig config = m_context->model()->config();
    config.behavior.*field = on;
    m_context->model()->setConfig(config);
}

QVariantMap SettingsModel::aiState(bool enabled, bool hasKey) const
{
    // Only an enabled helper with a key counts as ready; when it is off, the detail tells a
    // missing key apart from a helper switched off.
    if (enabled && hasKey)
        return {{QStringLiteral("detail"),
                 QStringLiteral(
                     "Schedule my day, Top 3 tasks, Brain dump, Break down, Evening note and Ask about "
                     "your day. Only task titles, due times and meeting titles are sent, nothing else.")},
                {QStringLiteral("status"), QStringLiteral("Ready")},
                {QStringLiteral("ready"), true}};
    return {{QStringLiteral("detail"),
             enabled
                 ? QStringLiteral("No key on this computer yet, so the helper is off. Everything else works "
                                  "without it.")
                 : QStringLiteral("Switched off. Nothing is sent anywhere.")},
            {QStringLiteral("status"), QStringLiteral("Off")},
            {QStringLiteral("ready"), false}};
}

QString SettingsModel::version()
{
    // An empty application version is shown as "dev".
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("dev") : version;
}

QString SettingsModel::build()
{
    // The build number is read from a dynamic property on the application and used only when it is
    // a non-empty string; otherwise, also with no application object, the result is "0".
    const QVariant build =
        QCoreApplication::instance() ? QCoreApplication::instance()->property("buildNumber") : QVariant();
    return build.typeId() == QMetaType::QString && !build.toString().isEmpty() ? build.toString()
                                                                               : QStringLiteral("0");
}

QString SettingsModel::supportMail()
{
    // A set, non-empty environment variable replaces the built-in support address.
    return qEnvironmentVariableIsEmpty("QUELBY_SUPPORT_MAIL") ? QStringLiteral("support@quelby.invalid")
                                                              : qEnvironmentVariable("QUELBY_SUPPORT_MAIL");
}

QString SettingsModel::hotKeyProblem(std::optional<qint32> status)
{
    // No status means the registration did not fail, so nothing is appended.
    if (!status)
        return {};
    // BadAccess: another client grabbed the same key first.
    if (*status == 10)
        return QStringLiteral(
            "Another app already uses this shortcut. Open the corvel from the tray icon instead.");
    return QStringLiteral(
        "The desktop did not accept this shortcut. Open the corvel from the tray icon instead.");
}

QString SettingsModel::hotKeyDetail(int id) const
{
    // Ids below 1 give an empty detail; the failed map is keyed by the unsigned id, so id 3 looks
    // up 3, and no entry there means the key registered.
    if (!m_context || !m_context->hotKeys() || id <= 0)
        return {};
    const auto& failed = m_context->hotKeys()->failed();
    const auto it = failed.find(static_cast<quint32>(id));
    return hotKeyProblem(it == failed.end() ? std::nullopt : std::optional<qint32>(it->second));
}

QUrl SettingsModel::privacyPage() const
{
    return m_context ? AppMenuActions::privacy(m_context->account()->apiBase()) : QUrl();
}

QUrl SettingsModel::downloadPage() const
{
    if (!m_context)
        return {};
    // Adds "download" as a path component, inserting a slash only when missing: a base path "/api"
    // gives "/api/download", and an empty path gives "/download".
    QUrl url = m_context->account()->apiBase();
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + QStringLiteral("download"));
    return url;
}

QUrl SettingsModel::website() const
{
    return m_context ? AppMenuActions::website(m_context->account()->apiBase()) : QUrl();
}

QUrl SettingsModel::mailSupport() const
{
    return AppMenuActions::support(supportMail());
}

std::filesystem::path SettingsModel::support() const
{
    return supportOverride ? *supportOverride : corvel::CorvelPaths::supportDirectory();
}

void SettingsModel::showDataFolder(bool create)
{
    if (!m_context)
        return;
    const std::filesystem::path folder = support();
    if (create) {
        std::error_code ignored;
        // A failure to create the folder is ignored; the file manager is asked to show it anyway.
        std::filesystem::create_directories(folder, ignored);
    }
    m_context->reveal(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

void SettingsModel::exportTo(const QUrl& folder)
{
    // A missing context or a non-local address is dropped without any message.
    if (!m_context || !folder.isLocalFile())
        return;
    // On the app's writer, after every save asked for before it, so the copies
    // hold what the user sees now; the disk is waited for off the GUI thread.
    auto made = std::make_shared<DataExport::Result>();
    // The result is queued before the write is submitted, so it is in place when written fires;
    // the lambda takes the support path, the chosen path and today's date now, not when it runs.
    m_exportsMade.push_back(made);
    m_exports.submit(++m_exportsAsked, [made, support = support(), chosen = folder.toLocalFile().toStdString(),
                                        date = QDate::currentDate()] {
        *made = DataExport::run(support, chosen, date);
        // The write always reports success; the export's own outcome travels in made.
        return std::error_code();
    });
}

void SettingsModel::exported(const DataExport::Result& result)
{
    if (!m_context)
        return;
    // The message counts the copied documents, with the singular for exactly one, and names only
    // the export folder's last path component.
    m_exportFailed = !result.ok();
    m_exportMessage =
        result.ok() ? QStringLiteral("Exported %1 %2 into \u201c%3\u201d.")
                          .arg(result.copied)
                          .arg(result.copied == 1 ? QStringLiteral("document") : QStringLiteral("documents"))
                          .arg(QString::fromStdString(result.folder.filename().string()))
                    : result.error;
    Q_EMIT exportChanged();
    if (result.ok())
        m_context->reveal(QUrl::fromLocalFile(QString::fromStdString(result.folder.string())));
}

void SettingsModel::exportData()
{
    if (!m_context)
        return;
    // chooseFolder gives no value when the user cancels.
    const std::optional<QUrl> folder = m_context->chooseFolder(
        QStringLiteral("Choose where to put your Quelby export."), QStringLiteral("Export here"));
    if (folder)
        exportTo(*folder);
}

void SettingsModel::openAccessibilitySettings()
{
    if (m_context && m_context->permissions())
        m_context->permissions()->openSettings(AppPermission::accessibility);
}
