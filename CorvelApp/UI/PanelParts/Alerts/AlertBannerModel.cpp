/*
 * Turns a CorvelModel's alert queue into the properties an alert banner binds to, and sends the
 * banner's taps back to the model. rebuild asks wantedID which alert to show: the fixed alertID,
 * or else the one the presentation names, remembered in m_followed. When that alert has left the
 * queue, rebuild keeps the alert and height it already holds. It builds the glyph through
 * AlertBannerRules and emits alertChanged only when something drawn changed; pressAction and tap
 * act on the alert held at that moment.
 */
#include "UI/PanelParts/Alerts/AlertBannerModel.h"

#include "UI/PanelParts/Alerts/AlertBannerRules.h"

#include "Panel/CorvelModel.h"

#include "UI/PanelParts/Common/MonogramTile.h"
#include "UI/PanelParts/Common/PartPieces.h"
#include "UI/Kit/Tokens/Palette.h"

#include <QIcon>

namespace {

// Desktop entries name their icon after the application's identifier, so the
// icon theme finds an installed application's icon by it.
QString themeIcon(const QString& bundleID)
{
    // An identifier the icon theme doesn't know gives an empty source, which leaves the glyph's
    // image empty.
    if (bundleID.isEmpty() || !QIcon::hasThemeIcon(bundleID))
        return {};
    return QStringLiteral("theme:") + bundleID;
}

// Compares only what the banner draws; actions are compared by count and title alone.
bool sameAlert(const std::optional<CorvelAlert>& a, const std::optional<CorvelAlert>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Both empty count as the same.
    if (!a)
        return true;
    if (a->id != b->id || a->title != b->title || a->subtitle != b->subtitle || a->tag != b->tag ||
        a->tint != b->tint || !(a->glyph == b->glyph) || a->actions.size() != b->actions.size())
        return false;
    for (qsizetype i = 0; i < a->actions.size(); ++i) {
        if (a->actions[i].title != b->actions[i].title)
            return false;
    }
    return true;
}

} // namespace

void AlertBannerModel::setAlertID(const QString& id)
{
    // Setting the same id again neither signals nor refreshes.
    if (id == m_alertID)
        return;
    m_alertID = id;
    Q_EMIT alertIDChanged();
    refresh();
}

bool AlertBannerModel::tagIsShort() const
{
    return AlertBannerRules::tagIsShort(tag());
}

QString AlertBannerModel::spoken() const
{
    return m_alert ? AlertBannerRules::spokenText(*m_alert) : QString();
}

QStringList AlertBannerModel::actions() const
{
    QStringList titles;
    if (!m_alert)
        return titles;
    // Three actions give two titles, the first two.
    const int shown = AlertBannerRules::shownActions(m_alert->actions.size());
    for (int i = 0; i < shown; ++i)
        titles << m_alert->actions[i].title;
    return titles;
}

void AlertBannerModel::pressAction(int index)
{
    // The index is checked against the shown buttons, not all actions: with three actions, index 2
    // does nothing.
    if (!m_alert || !model() || index < 0 || index >= AlertBannerRules::shownActions(m_alert->actions.size()))
        return;
    model()->pressAlertAction(*m_alert, index);
}

void AlertBannerModel::tap()
{
    if (m_alert && model())
        model()->tapAlert(*m_alert);
}

std::optional<QUuid> AlertBannerModel::wantedID(const CorvelModel& model)
{
    // A fixed id that isn't a valid UUID shows nothing; it never falls back to following the
    // presentation.
    if (!m_alertID.isEmpty()) {
        const QUuid id(m_alertID);
        return id.isNull() ? std::nullopt : std::optional(id);
    }
    // When the presentation names nothing, the last followed id stays, so a banner on its way out
    // keeps its alert.
    if (const std::optional<QUuid> shown = model.presentation().alertID())
        m_followed = shown;
    return m_followed;
}

void AlertBannerModel::rebuild(const CorvelModel* model)
{
    std::optional<CorvelAlert> alert;
    PartPiece glyph;
    double height = 0;
    if (model) {
        if (const std::optional<QUuid> id = wantedID(*model)) {
            alert = model->alerts().item(*id);
            if (alert) {
                height = model->layout(Presentation::alert(*id)).height;
            } else if (m_alert && m_alert->id == *id) {
                alert = m_alert;
                height = m_height;
            }
        }
    }
    if (alert) {
        const PartInputs inputs = readInputs(*model);
        glyph = AlertBannerRules::glyph(alert->glyph, alert->tint, inputs, themeIcon);
        const auto* logo = std::get_if<AlertGlyph::Logo>(&alert->glyph.value);
        // A logo glyph also gets a gray monogram tile in the icon cache under its key; without a
        // cache this is skipped.
        if (IconBitmap* cache = icons(); logo && cache)
            MonogramTile::ensure(*cache, logo->key, MonogramTile::letters(logo->key), Palette::gray());
    }
    // The banner always reads the latest actions, even when nothing drawn changed.
    const bool changed = !sameAlert(alert, m_alert) || glyph != m_glyph || height != m_height;
    m_alert = alert;
    m_glyph = glyph;
    m_height = height;
    if (changed)
        Q_EMIT alertChanged();
}
