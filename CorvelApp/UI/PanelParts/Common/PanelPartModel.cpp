/*
 * Base of the part view models. It follows one CorvelModel and connects its change signals, and
 * those of the feature states the parts read, to refresh. refresh updates the notch metrics, puts
 * the media artwork in the icon cache and then calls the subclass's rebuild. readInputs snapshots
 * the feature states at the clock's time and keeps the player icon lookup between calls.
 * focusClock and timerLeft evaluate the last snapshot at a time the view passes in, so they need
 * no rebuild.
 */
#include "UI/PanelParts/Common/PanelPartModel.h"

#include "Panel/CorvelModel.h"
#include "UI/PanelParts/Compact/BubbleRules.h"
#include "UI/PanelParts/Compact/CompactRules.h"
#include "UI/PanelParts/Media/MediaParts.h"

#include "UI/Kit/Glyphs/IconBitmap.h"
#include "UI/Kit/KitServices.h"

#include <QQmlEngine>

#include <cmath>

PanelPartModel::PanelPartModel(QObject* parent)
    : QObject(parent), m_clock([] { return std::chrono::system_clock::now(); })
{}

void PanelPartModel::setModel(CorvelModel* model)
{
    // Setting the same model again does nothing, so no connections are doubled and no signals
    // repeat.
    if (m_model == model)
        return;
    follow(model);
    Q_EMIT modelChanged();
    refresh();
}

void PanelPartModel::follow(CorvelModel* model)
{
    // Every old connection is dropped before m_model changes, so signals from a previous model can
    // no longer trigger refresh.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    if (!model)
        return;
    const auto rebuildOn = [this](const auto* sender, auto signal) {
        // Each connection is kept so the next follow can undo it.
        m_connections.append(connect(sender, signal, this, &PanelPartModel::refresh));
    };
    rebuildOn(model, &CorvelModel::presentationChanged);
    rebuildOn(model, &CorvelModel::liveChanged);
    rebuildOn(model, &CorvelModel::geometryChanged);
    rebuildOn(model, &CorvelModel::bubbleChanged);
    rebuildOn(&model->alerts(), &AlertQueue::itemsChanged);
    // The feature states the parts read (PartInputs).
    Features& f = model->features();
    rebuildOn(&f.media(), &MediaState::isPlayingChanged);
    rebuildOn(&f.media(), &MediaState::titleChanged);
    rebuildOn(&f.media(), &MediaState::accentChanged);
    rebuildOn(&f.media(), &MediaState::artworkChanged);
    rebuildOn(&f.media(), &MediaState::sourceBundleIDChanged);
    rebuildOn(&f.agents(), &AgentsState::sessionsChanged);
    rebuildOn(&f.agents(), &AgentsState::alertChanged);
    rebuildOn(&f.system(), &SystemState::batteryPercentChanged);
    rebuildOn(&f.timer(), &TimerState::endDateChanged);
    rebuildOn(&f.timer(), &TimerState::pausedRemainingChanged);
    rebuildOn(&f.timer(), &TimerState::durationChanged);
    rebuildOn(&f.privacy(), &PrivacyState::cameraOnChanged);
    rebuildOn(&f.privacy(), &PrivacyState::micOnChanged);
    rebuildOn(&f.calendar(), &CalendarNext::eventsChanged);
    rebuildOn(&f.focus(), &FocusSession::phaseChanged);
    rebuildOn(&f.focus(), &FocusSession::endDateChanged);
    rebuildOn(&f.focus(), &FocusSession::pausedRemainingChanged);
    // When the model is destroyed, follow(nullptr) clears the connections and the model, and the
    // parts rebuild empty.
    m_connections.append(connect(model, &QObject::destroyed, this, [this] {
        follow(nullptr);
        Q_EMIT modelChanged();
        refresh();
    }));
}

IconBitmap* PanelPartModel::icons() const
{
    QQmlEngine* engine = qmlEngine(this);
    // Null outside a QML engine, so callers check it before use.
    return engine ? &KitServices::of(engine).icons() : nullptr;
}

PartInputs PanelPartModel::readInputs(const CorvelModel& model)
{
    PartInputs in = PartInputsReader::read(model, now());
    const QString entry = model.features().media().sourceBundleID().value_or(QString());
    // MediaParts::appIcon runs only when the source entry changes; a missing entry becomes an
    // empty string and is compared like any other.
    if (entry != m_playerEntry) {
        m_playerEntry = entry;
        m_playerIcon = MediaParts::appIcon(entry);
    }
    in.mediaSourceIcon = m_playerIcon;
    return in;
}

namespace {

PartInputs::TimePoint timeAt(double epochSeconds)
{
    // A non-finite time from the view is read as the epoch. Finite seconds are truncated to the
    // clock's tick, so 1.5 gives 1.5 s after the epoch.
    return PartInputs::TimePoint(std::chrono::duration_cast<PartInputs::TimePoint::duration>(
        std::chrono::duration<double>(std::isfinite(epochSeconds) ? epochSeconds : 0)));
}

} // namespace

QString PanelPartModel::focusClock(double now) const
{
    return CompactRules::focusClockText(m_inputs, timeAt(now));
}

double PanelPartModel::timerLeft(double now) const
{
    return BubbleRules::timerLeft(m_inputs, timeAt(now));
}

void PanelPartModel::setClock(Clock clock)
{
    m_clock = std::move(clock);
    refresh();
}

void PanelPartModel::refresh()
{
    // Without a model the metrics hold an empty size; metricsChanged fires only when they really
    // differ.
    const CorvelMetrics metrics{m_model ? m_model->geometry().notchSize : QSizeF()};
    if (!(metrics == m_metrics)) {
        m_metrics = metrics;
        Q_EMIT metricsChanged();
    }
    if (m_model) {
        // The pieces name the artwork by its identifier; the cache draws it.
        const MediaState& media = m_model->features().media();
        IconBitmap* cache = icons();
        // Artwork goes into the cache once per identifier, and only when both the identifier and
        // the image exist, so the pieces can name it by identifier alone.
        if (cache && !media.artworkID().isEmpty() && !media.artwork().isNull() &&
            cache->source(media.artworkID()).isNull())
            cache->setSource(media.artworkID(), media.artwork());
    }
    // rebuild runs last, so any artwork its pieces name is already in the cache.
    rebuild(m_model.data());
}
