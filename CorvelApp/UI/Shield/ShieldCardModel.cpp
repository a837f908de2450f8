/*
 * Turns the shield engine's book, active rules, browser consent states and notification helper
 * state into what the blocking card shows, and sends the card's actions back to the engine or the
 * focus session. setShield connects the engine's and its notification helper's change signals to
 * rebuild. rebuild regenerates the rule and browser rows, hands them to the two list models, then
 * emits changed so that every property notifying on changed is read again. The card's own view
 * state (open editor, site explanation, started flag) lives only here, and start does its work
 * once per card.
 */
#include "UI/Shield/ShieldCardModel.h"

#include "Modules/Shield/ShieldMatch.h"
#include "UI/Kit/Tokens/Palette.h"

#include <QCoroTask>

// MARK: the rows

void ShieldRuleList::setRows(const QList<Row>& rows)
{
    // Identical rows emit nothing, so views keep their delegates and scroll position.
    if (rows == m_rows)
        return;
    // Same shape means the same count and the same ids in the same order. For example, [a, b]
    // becoming [a, b'] with b's name edited keeps the shape, while [a, b] becoming [b, a] does
    // not.
    const bool sameShape = rows.size() == m_rows.size() &&
                           std::equal(rows.begin(), rows.end(), m_rows.begin(),
                                      [](const Row& a, const Row& b) { return a.id == b.id; });
    if (sameShape) {
        m_rows = rows;
        // Empty-to-empty already returned above, so at least one row exists here and index(size -
        // 1) is valid.
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
        return;
    }
    // A differing count or id order forces a full reset; countChanged follows even when only the
    // ids changed and the count stayed the same.
    beginResetModel();
    m_rows = rows;
    endResetModel();
    Q_EMIT countChanged();
}

int ShieldRuleList::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ShieldRuleList::data(const QModelIndex& index, int role) const
{
    // Invalid indexes and rows past the end yield an empty variant instead of reading out of
    // range.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return row.id;
    case NameRole:
        return row.name;
    case DeepRole:
        return row.deep;
    case ScheduleTextRole:
        return row.scheduleText;
    case StrictRole:
        return row.strict;
    case SummaryRole:
        return row.summary;
    case AppIconsRole:
        return row.appIcons;
    case MoreAppsRole:
        return row.moreApps;
    case ScheduledRole:
        return row.scheduled;
    case EnabledRole:
        return row.enabled;
    default:
        return {};
    }
}

QHash<int, QByteArray> ShieldRuleList::roleNames() const
{
    // These are the names QML delegates read; the id and enabled roles are exposed as ruleId and
    // ruleEnabled rather than the field names.
    return {{IdRole, "ruleId"},         {NameRole, "name"},           {DeepRole, "deep"},
            {ScheduleTextRole, "scheduleText"}, {StrictRole, "strict"}, {SummaryRole, "summary"},
            {AppIconsRole, "appIcons"}, {MoreAppsRole, "moreApps"},   {ScheduledRole, "scheduled"},
            {EnabledRole, "ruleEnabled"}};
}

void ShieldBrowserList::setRows(const QList<Row>& rows)
{
    // Unlike the rule list, any change here resets the whole model.
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = rows;
    endResetModel();
    Q_EMIT countChanged();
}

int ShieldBrowserList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ShieldBrowserList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case BundleRole:
        return row.bundle;
    case NameRole:
        return row.name;
    case IconRole:
        return row.icon;
    case StatusRole:
        return row.status;
    case DotRole:
        return row.dot;
    case TextColorRole:
        return row.textColor;
    default:
        return {};
    }
}

QHash<int, QByteArray> ShieldBrowserList::roleNames() const
{
    return {{BundleRole, "bundle"}, {NameRole, "name"}, {IconRole, "icon"},
            {StatusRole, "status"}, {DotRole, "dot"},   {TextColorRole, "textColor"}};
}

// MARK: the card

ShieldCardModel::ShieldCardModel(QObject* parent) : QObject(parent) {}

void ShieldCardModel::setShield(ShieldEngine* shield)
{
    if (m_shield == shield)
        return;
    // Each stored connection is cut one by one, including those to the old engine's notification
    // helper, which a disconnect keyed on the engine alone would leave in place.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_shield = shield;
    if (shield) {
        for (auto signal : {&ShieldEngine::bookChanged, &ShieldEngine::activeChanged, &ShieldEngine::deepActiveChanged,
                            &ShieldEngine::automationChanged})
            m_connections.push_back(connect(shield, signal, this, &ShieldCardModel::rebuild));
        // The helper belongs to the engine; its state feeds dndDetail, showSetup, setupEnabled and
        // showManual, so its changes rebuild too.
        FocusModeHelper& helper = shield->notifications();
        for (auto signal : {&FocusModeHelper::stateChanged, &FocusModeHelper::showManualChanged})
            m_connections.push_back(connect(&helper, signal, this, &ShieldCardModel::rebuild));
    }
    Q_EMIT shieldChanged();
    // Runs even for a null engine, which empties both lists and resets the derived properties.
    rebuild();
}

void ShieldCardModel::setFocus(FocusSession* focus)
{
    if (m_focus == focus)
        return;
    // Drops every connection from the old session to this object.
    if (m_focus)
        disconnect(m_focus, nullptr, this, nullptr);
    m_focus = focus;
    // Only deepByDefault reads the session, so its book changes re-notify properties without
    // rebuilding rows.
    if (focus)
        connect(focus, &FocusSession::bookChanged, this, &ShieldCardModel::changed);
    Q_EMIT focusChanged();
    // deepByDefault depends on which session is set.
    Q_EMIT changed();
}

QStringList ShieldCardModel::iconsOf(const QStringList& bundles, int limit)
{
    QStringList icons;
    // At most limit bundles; a larger limit takes them all. With 9 apps and limit 7, 7 icons are
    // returned.
    for (const QString& bundle : bundles.mid(0, limit))
        icons.push_back(m_icons.icon(bundle));
    return icons;
}

QList<ShieldBrowser::Browser> ShieldCardModel::installedBrowsers(const std::function<bool(const QString&)>& isInstalled)
{
    QList<ShieldBrowser::Browser> out;
    for (const ShieldBrowser::Browser& browser : ShieldBrowser::all()) {
        // An empty predicate counts nothing as installed, which leads to the fallback below.
        if (isInstalled && isInstalled(browser.bundle))
            out.push_back(browser);
    }
    if (!out.isEmpty())
        return out;
    // None known: the whole table, each browser once.
    QStringList names;
    // The fallback keeps table order and the first entry of each name, so a name listed under
    // several bundles appears once.
    for (const ShieldBrowser::Browser& browser : ShieldBrowser::all()) {
        if (!names.contains(browser.name)) {
            names.push_back(browser.name);
            out.push_back(browser);
        }
    }
    return out;
}

void ShieldCardModel::rebuild()
{
    QList<ShieldRuleList::Row> rows;
    QList<ShieldBrowserList::Row> browsers;
    // A null engine leaves both row lists empty, clearing the models below.
    if (ShieldEngine* shield = m_shield) {
        const ShieldBook& book = shield->book();
        for (const ShieldRule& rule : book.rules) {
            ShieldRuleList::Row row;
            row.id = rule.id.toString(QUuid::WithoutBraces);
            row.name = rule.name;
            row.deep = book.prefs.deepRuleID == rule.id;
            row.scheduleText = rule.schedule ? ShieldMatch::describe(*rule.schedule) : QString();
            row.strict = rule.strict;
            row.summary = ShieldEngine::summary(rule);
            // The strip shows 7 icons at most. With 10 apps there are 7 icons and moreApps is 3;
            // with 5 apps there are 5 icons, and the max keeps moreApps at 0.
            row.appIcons = iconsOf(rule.apps, 7);
            row.moreApps = int(std::max<qsizetype>(0, rule.apps.size() - 7));
            row.scheduled = rule.schedule.has_value();
            row.enabled = rule.enabled;
            rows.push_back(std::move(row));
        }
        // The predicate is used only during the installedBrowsers call below, while shield is
        // still valid.
        const auto installed = [shield](const QString& id) { return shield->control().isInstalled(id); };
        for (const ShieldBrowser::Browser& browser : installedBrowsers(installed)) {
            ShieldBrowserList::Row row;
            row.bundle = browser.bundle;
            row.name = browser.name;
            row.icon = m_icons.icon(browser.bundle);
            // Defaults for the unknown, needsConsent and notRunning states; only allowed and
            // denied recolour the row.
            row.textColor = Palette::secondary();
            row.dot = Palette::tertiary();
            // A browser missing from the automation map counts as unknown.
            switch (shield->automation().value(browser.bundle, AutomationState::unknown)) {
            case AutomationState::unknown:
                row.status = QStringLiteral("Not checked yet");
                break;
            case AutomationState::allowed:
                row.status = QStringLiteral("Allowed");
                row.dot = Palette::lime();
                break;
            case AutomationState::needsConsent:
                row.status = QStringLiteral("The browser will ask once");
                break;
            case AutomationState::denied:
                row.status = QStringLiteral("Not allowed");
                row.dot = Palette::coral();
                row.textColor = Palette::coral();
                break;
            case AutomationState::notRunning:
                row.status = QStringLiteral("Not open, asked the first time you use it");
                break;
            }
            browsers.push_back(std::move(row));
        }
    }
    // Both models are updated before changed, so bindings that re-read properties see the new
    // rows.
    m_rules.setRows(rows);
    m_browsers.setRows(browsers);
    Q_EMIT changed();
}

bool ShieldCardModel::chipLit() const
{
    // Lit whenever the engine reports any active rule.
    return m_shield && !m_shield->active().empty();
}

QString ShieldCardModel::chipText() const
{
    // Precedence: not lit, then block-now, then deep focus, then the first active rule's name.
    if (!chipLit())
        return QStringLiteral("Not blocking");
    if (m_shield->book().prefs.blockNow)
        return QStringLiteral("Blocking now");
    if (m_shield->deepActive())
        return QStringLiteral("Blocking: Deep focus");
    const std::vector<ShieldRule>& active = m_shield->active();
    return QStringLiteral("Blocking: ") + (active.empty() ? QStringLiteral("a list") : active.front().name);
}

bool ShieldCardModel::blockNow() const
{
    return m_shield && m_shield->book().prefs.blockNow;
}

QString ShieldCardModel::blockNowDetail() const
{
    // While block-now is on, the text starts from the engine's deep-focus summary.
    if (blockNow())
        return m_shield->deepSummary() + QStringLiteral(". Blocking now, with or without a tree. Switch off to stop.");
    return QStringLiteral("Blocks the apps and sites on your Distractions list right away. No tree needed.");
}

bool ShieldCardModel::reviewed() const
{
    return m_shield && m_shield->book().prefs.reviewed;
}

QString ShieldCardModel::deepDetail() const
{
    // Until the list has been reviewed, the row asks for a review instead of summarising.
    if (reviewed())
        return m_shield->deepSummary() + QStringLiteral(". Applies to every tree you plant, until it ends.");
    return QStringLiteral("Look over your list below first.");
}

bool ShieldCardModel::deepByDefault() const
{
    // Read from the focus session's preferences, not from the engine's book.
    return m_focus && m_focus->book().prefs.deepByDefault;
}

bool ShieldCardModel::siteBlocking() const
{
    return m_shield && m_shield->book().prefs.siteBlocking;
}

QString ShieldCardModel::sitesDetail() const
{
    if (siteBlocking())
        return QStringLiteral("Sites on your lists are sent to a blank page in Chromium, Chrome, Brave, Edge and "
                              "Firefox.");
    return QStringLiteral("Off. Apps are still hidden. Sites need a one-time permission from your browser.");
}

bool ShieldCardModel::anyDenied() const
{
    // True as soon as any browser's consent is denied; false without an engine or with no entries.
    if (!m_shield)
        return false;
    for (const AutomationState state : m_shield->automation())
        if (state == AutomationState::denied)
            return true;
    return false;
}

bool ShieldCardModel::silence() const
{
    return m_shield && m_shield->book().prefs.silence;
}

// Only the failed state carries the helper's own message; the final empty return covers values
// outside the listed cases.
QString ShieldCardModel::dndText(FocusModeHelper::State state, const QString& message)
{
    using State = FocusModeHelper::State;
    switch (state) {
    case State::off:
        return QStringLiteral("Off. Only Quelby alerts are paused during a session.");
    case State::unknown:
        return QStringLiteral("Checking the notification server.");
    case State::ready:
        return QStringLiteral("Ready. Do Not Disturb turns on with a session and off when it ends.");
    case State::missing:
        return QStringLiteral("Not available with this notification server. Only Quelby alerts are paused.");
    case State::settingUp:
        return QStringLiteral("Waiting for you in the notification settings.");
    case State::failed:
        return message;
    }
    return {};
}

QString ShieldCardModel::dndDetail() const
{
    // Without an engine, the row reads as if Do Not Disturb were off.
    if (!m_shield)
        return dndText(FocusModeHelper::State::off, {});
    const FocusModeHelper& helper = m_shield->notifications();
    return dndText(helper.state(), helper.message());
}

bool ShieldCardModel::showSetup() const
{
    // silence() is false without an engine, so m_shield is non-null at the dereference below.
    if (!silence())
        return false;
    using State = FocusModeHelper::State;
    const State state = m_shield->notifications().state();
    // Setup is offered only when silence is on and the helper is missing, setting up or failed.
    return state == State::missing || state == State::settingUp || state == State::failed;
}

QString ShieldCardModel::setupTitle() const
{
    return setupEnabled() ? QStringLiteral("Open notification settings") : QStringLiteral("Waiting for the settings");
}

bool ShieldCardModel::setupEnabled() const
{
    // Disabled only while the helper is already setting up; setupTitle switches its wording on the
    // same test.
    return !m_shield || m_shield->notifications().state() != FocusModeHelper::State::settingUp;
}

bool ShieldCardModel::showManual() const
{
    return m_shield && m_shield->notifications().showManual();
}

QStringList ShieldCardModel::manualSteps() const
{
    return {QStringLiteral("Open your desktop's notification settings."),
            QStringLiteral("Turn Do Not Disturb on when you plant a tree."),
            QStringLiteral("Turn it off again when the tree is done.")};
}

QString ShieldCardModel::blocksText() const
{
    // Zero or negative counts give empty text. A count of 1 reads "Held back 1 time today."; a
    // count of 3 reads "Held back 3 times today."
    const int count = m_shield ? m_shield->blocksToday() : 0;
    if (count < 1)
        return {};
    return QStringLiteral("Held back ") + QString::number(count) +
           (count == 1 ? QStringLiteral(" time today.") : QStringLiteral(" times today."));
}

// MARK: actions

void ShieldCardModel::setBlockNow(bool on)
{
    if (m_shield)
        m_shield->setBlockNow(on);
}

void ShieldCardModel::markReviewed()
{
    if (m_shield)
        m_shield->markReviewed();
}

void ShieldCardModel::setDeepByDefault(bool on)
{
    // Ignored until the list has been reviewed, matching deepDetail's prompt.
    if (m_focus && reviewed())
        m_focus->updatePrefs([on](FocusPrefs& prefs) { prefs.deepByDefault = on; });
}

void ShieldCardModel::setRuleEnabled(const QString& id, bool on)
{
    if (!m_shield)
        return;
    const QUuid uuid(id);
    for (const ShieldRule& rule : m_shield->book().rules) {
        // Only scheduled rules can be toggled; an unscheduled or unmatched id does nothing.
        if (rule.id != uuid || !rule.schedule)
            continue;
        // The book is read-only here, so a changed copy is saved; the deep flag is passed through
        // so toggling keeps the deep-focus choice unchanged.
        ShieldRule copy = rule;
        copy.enabled = on;
        m_shield->save(copy, m_shield->book().prefs.deepRuleID == rule.id);
        return;
    }
}

void ShieldCardModel::edit(const QString& id)
{
    // Editing a list closes the new-list editor, so at most one editor is open.
    m_editing = id;
    m_adding = false;
    Q_EMIT changed();
}

void ShieldCardModel::add()
{
    m_adding = true;
    m_editing.clear();
    Q_EMIT changed();
}

void ShieldCardModel::closeEditor()
{
    m_editing.clear();
    m_adding = false;
    Q_EMIT changed();
}

void ShieldCardModel::explainSites()
{
    m_explain = true;
    Q_EMIT changed();
}

void ShieldCardModel::continueSites()
{
    m_explain = false;
    Q_EMIT changed();
    // The explanation closes before the engine call; showExplain also stays false once
    // siteBlocking is on.
    if (m_shield)
        m_shield->allowSiteBlocking();
}

void ShieldCardModel::notNow()
{
    m_explain = false;
    Q_EMIT changed();
}

void ShieldCardModel::turnOffSites()
{
    if (m_shield)
        m_shield->turnOffSiteBlocking();
}

void ShieldCardModel::checkBrowsers()
{
    if (m_shield)
        m_shield->checkAutomation();
}

void ShieldCardModel::openBrowserSettings()
{
    if (m_shield)
        m_shield->scripting().openSettings();
}

void ShieldCardModel::setSilence(bool on)
{
    if (m_shield)
        m_shield->setSilence(on);
}

void ShieldCardModel::setUpNotifications()
{
    if (m_shield)
        m_shield->notifications().setUp();
}

void ShieldCardModel::checkNotifications()
{
    if (m_shield)
        m_shield->notifications().refresh();
}

void ShieldCardModel::start()
{
    // m_started is set only once an engine exists, so a call made before setShield does nothing
    // and a later call still runs.
    if (m_started || !m_shield)
        return;
    m_started = true;
    // For the "edit" demonstration, the first rule's editor opens, unless an editor is already
    // open or the book has no rules.
    if (m_shield->demoVariant() == QLatin1String("edit") && m_editing.isEmpty() && !m_shield->book().rules.empty()) {
        m_editing = m_shield->book().rules.front().id.toString(QUuid::WithoutBraces);
        Q_EMIT changed();
    }
    // The coroutine takes its own QPointer copy and checks it before each await, because the
    // engine may be destroyed while a step is pending. The checks run in order: consent first,
    // then notifications. The task is started and not awaited.
    [](QPointer<ShieldEngine> shield) -> QCoro::Task<> {
        if (shield)
            co_await shield->checkAutomation();
        if (shield)
            co_await shield->refreshNotifications();
    }(m_shield);
}
