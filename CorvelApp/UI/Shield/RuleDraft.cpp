/*
 * Keeps an editable copy of one ShieldRule together with the editor state around it. Rule fields
 * change only through edit, which applies a change to a copy and emits changed only when the copy
 * differs; every changed also steps the revision counter. A draft made without a rule waits until
 * the shield and either startsNew or a rule id are set, then begins once from the engine's book.
 * result shapes the rule, and save and remove hand it to the engine.
 */
#include "UI/Shield/RuleDraft.h"

#include "Modules/Shield/ShieldEngine.h"
#include "Modules/Shield/ShieldMatch.h"

#include <CorvelCore/AtomicFile.h>

#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

RuleDraft::RuleDraft(QObject* parent) : QObject(parent)
{
    // Counting through the draft's own signal makes every change, whether from a setter or from
    // begin, step revision.
    connect(this, &RuleDraft::changed, this, [this] { ++m_revision; });
}

// Built from a rule, the draft is already begun, so later shield or id settings load nothing.
RuleDraft::RuleDraft(const ShieldRule& rule, bool useForDeep, QObject* parent)
    : QObject(parent), m_rule(rule), m_useForDeep(useForDeep), m_scheduled(rule.schedule.has_value()),
      m_isNew(false), m_begun(true)
{
    connect(this, &RuleDraft::changed, this, [this] { ++m_revision; });
    // m_scheduled was taken from the rule before this default filler was added, so result drops
    // the filler when the rule had no schedule.
    if (!m_rule.schedule)
        m_rule.schedule = ShieldSchedule{};
}

ShieldRule RuleDraft::newRule()
{
    ShieldRule rule;
    rule.name = QStringLiteral("New list");
    return rule;
}

void RuleDraft::begin(ShieldEngine* shield, const QString& ruleID)
{
    if (m_begun)
        return;
    m_begun = true;
    m_shield = shield;
    const QUuid id(ruleID);
    // A null or unknown id leaves the newRule draft, with isNew still true.
    if (shield && !id.isNull()) {
        for (const ShieldRule& rule : shield->book().rules) {
            if (rule.id != id)
                continue;
            m_rule = rule;
            m_isNew = false;
            m_useForDeep = shield->book().prefs.deepRuleID == rule.id;
            break;
        }
    }
    m_scheduled = m_rule.schedule.has_value();
    if (!m_rule.schedule)
        m_rule.schedule = ShieldSchedule{};
    Q_EMIT changed();
}

void RuleDraft::setShield(ShieldEngine* shield)
{
    if (m_shield == shield)
        return;
    m_shield = shield;
    Q_EMIT changed();
    tryBegin();
}

void RuleDraft::setRuleID(const QString& id)
{
    if (m_ruleID == id)
        return;
    m_ruleID = id;
    Q_EMIT changed();
    tryBegin();
}

void RuleDraft::setStartsNew(bool on)
{
    if (m_startsNew == on)
        return;
    m_startsNew = on;
    Q_EMIT changed();
    tryBegin();
}

void RuleDraft::tryBegin()
{
    // Called after each input setter, so the draft begins on whichever setting completes the pair,
    // in any order; startsNew with an empty id begins a new list.
    if (m_shield && (m_startsNew || !m_ruleID.isEmpty()))
        begin(m_shield, m_ruleID);
}

void RuleDraft::edit(const std::function<void(ShieldRule&)>& change)
{
    ShieldRule copy = m_rule;
    change(copy);
    // Comparing the whole rule keeps no-op edits from emitting changed and bumping revision.
    if (copy == m_rule)
        return;
    m_rule = std::move(copy);
    Q_EMIT changed();
}

void RuleDraft::setName(const QString& name)
{
    edit([&name](ShieldRule& r) { r.name = name; });
}

void RuleDraft::setMode(int mode)
{
    // Any value other than AllowOnly means block.
    edit([mode](ShieldRule& r) { r.mode = mode == AllowOnly ? ShieldMode::allowOnly : ShieldMode::block; });
}

void RuleDraft::setAppAction(int action)
{
    edit([action](ShieldRule& r) { r.appAction = action == Quit ? AppAction::quit : AppAction::hide; });
}

void RuleDraft::setUseForDeep(bool on)
{
    if (m_useForDeep == on)
        return;
    m_useForDeep = on;
    Q_EMIT changed();
}

void RuleDraft::setStrict(bool on)
{
    edit([on](ShieldRule& r) { r.strict = on; });
}

void RuleDraft::setScheduled(bool on)
{
    if (m_scheduled == on)
        return;
    m_scheduled = on;
    Q_EMIT changed();
}

QVariantList RuleDraft::weekdays() const
{
    QVariantList out;
    if (m_rule.schedule)
        for (const int day : m_rule.schedule->weekdays)
            out.push_back(day);
    return out;
}

void RuleDraft::setStart(int minute)
{
    edit([minute](ShieldRule& r) {
        // Minutes of the day: 1500 clamps to 1439. With no schedule the copy stays equal and
        // nothing is emitted.
        if (r.schedule)
            r.schedule->start = std::clamp(minute, 0, 1439);
    });
}

void RuleDraft::setEnd(int minute)
{
    edit([minute](ShieldRule& r) {
        if (r.schedule)
            r.schedule->end = std::clamp(minute, 0, 1439);
    });
}

void RuleDraft::setSiteText(const QString& text)
{
    if (m_siteText == text)
        return;
    m_siteText = text;
    Q_EMIT changed();
}

void RuleDraft::setPicking(bool on)
{
    if (m_picking == on)
        return;
    m_picking = on;
    Q_EMIT changed();
}

void RuleDraft::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT changed();
}

bool RuleDraft::isUsable() const
{
    if (m_useForDeep)
        return true;
    // Start equal to end is an empty window; start 1320 with end 360 is usable and runs past
    // midnight.
    return m_scheduled && m_rule.schedule && !m_rule.schedule->weekdays.empty() &&
           m_rule.schedule->start != m_rule.schedule->end;
}

ShieldRule RuleDraft::result() const
{
    ShieldRule out = m_rule;
    out.name = out.name.trimmed();
    // A name of only spaces trims to empty and becomes "List".
    if (out.name.isEmpty())
        out.name = QStringLiteral("List");
    if (!m_scheduled)
        out.schedule.reset();
    if (!m_useForDeep)
        out.strict = false;
    return out;
}

void RuleDraft::addSite()
{
    const std::optional<QString> site = ShieldMatch::normalizeSite(m_siteText);
    // The duplicate check uses the normalized host; input that does not normalize adds nothing.
    if (site && !m_rule.sites.contains(*site))
        edit([&site](ShieldRule& r) { r.sites.push_back(*site); });
    setSiteText(QString());
}

void RuleDraft::toggleApp(const QString& bundle)
{
    edit([&bundle](ShieldRule& r) {
        if (r.apps.contains(bundle))
            r.apps.removeAll(bundle);
        else
            r.apps.push_back(bundle);
    });
}

void RuleDraft::removeApp(const QString& bundle)
{
    edit([&bundle](ShieldRule& r) { r.apps.removeAll(bundle); });
}

void RuleDraft::toggleSite(const QString& host)
{
    edit([&host](ShieldRule& r) {
        if (r.sites.contains(host))
            r.sites.removeAll(host);
        else
            r.sites.push_back(host);
    });
}

void RuleDraft::removeSite(const QString& site)
{
    edit([&site](ShieldRule& r) { r.sites.removeAll(site); });
}

void RuleDraft::toggleDay(int day)
{
    edit([day](ShieldRule& r) {
        if (!r.schedule)
            return;
        std::vector<int>& days = r.schedule->weekdays;
        if (std::find(days.begin(), days.end(), day) != days.end())
            std::erase(days, day);
        else
            days.push_back(day);
    });
}

bool RuleDraft::hasDay(int day) const
{
    return m_rule.schedule && std::find(m_rule.schedule->weekdays.begin(), m_rule.schedule->weekdays.end(), day) !=
                                  m_rule.schedule->weekdays.end();
}

bool RuleDraft::hasApp(const QString& bundle) const
{
    return m_rule.apps.contains(bundle);
}

bool RuleDraft::hasSite(const QString& host) const
{
    return m_rule.sites.contains(host);
}

QString RuleDraft::appName(const QString& bundle) const
{
    if (m_shield) {
        const QString name = m_shield->control().displayName(bundle);
        // A display name equal to the id tells nothing, so the code falls through to the id.
        if (!name.isEmpty() && name != bundle)
            return name;
    }
    const qsizetype dot = bundle.lastIndexOf(QLatin1Char('.'));
    // Example: "one.two.Viewer" gives "Viewer"; an id ending in a dot is returned whole.
    return dot >= 0 && dot + 1 < bundle.size() ? bundle.mid(dot + 1) : bundle;
}

void RuleDraft::save()
{
    // An unusable draft is not saved, and nothing reports it.
    if (m_shield && isUsable())
        m_shield->save(result(), m_useForDeep);
}

void RuleDraft::remove()
{
    // A new list was never in the book, so there is nothing to delete.
    if (m_shield && !m_isNew)
        m_shield->deleteRule(m_rule.id);
}

QString RuleDraft::appIcon(const QString& bundle)
{
    return m_icons.icon(bundle);
}

void RuleDraft::chooseApps()
{
    QFileDialog dialog(nullptr, tr("Add apps"), QStringLiteral("/usr/share/applications"),
                       tr("Applications (*.desktop)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setLabelText(QFileDialog::Accept, tr("Add"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    addAppFiles(dialog.selectedFiles(), DesktopApps::Environment::current().folders);
}

void RuleDraft::addAppFiles(const QStringList& files, const std::vector<std::string>& folders)
{
    QStringList added;
    for (const QString& file : files) {
        std::string text;
        // A nonzero result from read skips the file, as does any name not ending in .desktop.
        if (!file.endsWith(QLatin1String(".desktop")) || corvel::AtomicFile::read(file.toStdString(), text, 256 * 1024))
            continue;
        const corvel::DesktopEntry entry = corvel::DesktopEntries::parse(text);
        // An entry without a Type is still accepted.
        if (!entry.type.empty() && entry.type != "Application")
            continue;
        // Below an application folder an entry's id is its path there, "/" as "-".
        const std::filesystem::path path = std::filesystem::path(file.toStdString()).lexically_normal();
        QString id = QFileInfo(file).completeBaseName();
        for (const std::string& folder : folders) {
            const std::filesystem::path relative = path.lexically_relative(std::filesystem::path(folder).lexically_normal());
            // A relative path starting with ".." means the file lies outside this folder.
            if (!relative.empty() && !relative.string().starts_with("..")) {
                // Example: folder /usr/share/applications and file kde/foo.desktop below it give
                // kde-foo, where chop(8) drops ".desktop". Outside every folder the id is the base
                // name, so x.y.desktop gives x.y.
                id = QString::fromStdString(relative.string()).replace(QLatin1Char('/'), QLatin1Char('-'));
                id.chop(8);
                break;
            }
        }
        if (!id.isEmpty() && !m_rule.apps.contains(id) && !added.contains(id))
            added.push_back(id);
    }
    // All new ids go in through one edit, so a single changed covers the whole batch.
    if (!added.isEmpty())
        edit([&added](ShieldRule& r) { r.apps += added; });
}
