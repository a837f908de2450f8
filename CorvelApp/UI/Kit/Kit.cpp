#include "UI/Kit/Kit.h"

#include "Base/KeyNames.h"
#include "UI/Kit/Glyphs/GlyphTable.h"
#include "UI/Kit/Glyphs/IconBitmap.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/ElapsedText.h"
#include "UI/Kit/Widgets/WidgetRules.h"

#include <CorvelCore/CommandParser.h>

#include <QUrl>

#include <cmath>

namespace {

// A status value with no matching agent status is handled as idle.
corvel::AgentStatus statusOrIdle(QmlAgentStatus::Value value)
{
    return QmlAgentStatus::status(value).value_or(corvel::AgentStatus::idle);
}

} // namespace

Kit::Kit(KitServices& services, QObject* parent) : QObject(parent), m_services(services) {}

Kit* Kit::create(QQmlEngine*, QJSEngine* engine)
{
    // Owned by the engine, which also holds the services it reaches.
    return new Kit(KitServices::of(engine));
}

// The leading :: calls the free function, not this static member of the same name.
QString Kit::elapsedText(double seconds)
{
    return ::elapsedText(seconds);
}

QString Kit::agentElapsedText(QmlAgentStatus::Value s, double elapsedSeconds)
{
    return WidgetRules::agentElapsedText(statusOrIdle(s), elapsedSeconds);
}

double Kit::marqueeWidth(const QString& text, double size, int weight)
{
    return WidgetRules::marqueeWidth(text, size, weight);
}

double Kit::marqueeHeight(double size)
{
    return WidgetRules::marqueeHeight(size);
}

bool Kit::marqueeScrolls(double textWidth, double available, bool reduced)
{
    return WidgetRules::marqueeScrolls(textWidth, available, reduced);
}

double Kit::marqueeShift(double textWidth, double factor, double seconds)
{
    return WidgetRules::marqueeShift(textWidth, factor, seconds);
}

bool Kit::marqueeLeadingFade(double textWidth, double factor, double seconds)
{
    return WidgetRules::marqueeLeadingFade(textWidth, factor, seconds);
}

QColor Kit::statusColor(QmlAgentStatus::Value s)
{
    return WidgetRules::statusColor(statusOrIdle(s));
}

QString Kit::statusSymbol(QmlAgentStatus::Value s)
{
    const std::string_view symbol = WidgetRules::statusSymbol(statusOrIdle(s));
    // The explicit length is passed because a string_view need not end in a zero byte.
    return QString::fromUtf8(symbol.data(), qsizetype(symbol.size()));
}

double Kit::statusSymbolScale(QmlAgentStatus::Value s)
{
    return WidgetRules::statusSymbolScale(statusOrIdle(s));
}

bool Kit::showsBadge(QmlAgentStatus::Value s)
{
    // Here, as in showsRing, the optional is passed on unchanged, so WidgetRules decides what an
    // unknown status shows.
    return WidgetRules::showsBadge(QmlAgentStatus::status(s));
}

double Kit::badgeDiameter(double iconSize)
{
    return WidgetRules::badgeDiameter(iconSize);
}

QRectF Kit::badgeRect(double iconSize)
{
    return WidgetRules::badgeRect(iconSize);
}

double Kit::chipPadding(const QString& title)
{
    return WidgetRules::chipPadding(title);
}

bool Kit::hasGlyph(const QString& name)
{
    // The name is converted to UTF-8 and matched exactly, case included.
    return GlyphTable::lookup(name.toStdString()).has_value();
}

QString Kit::glyphSource(const QString& name, const QColor& color, int weight)
{
    // An empty URL for an unknown name lets the view leave the image blank.
    if (!hasGlyph(name))
        return {};
    return QStringLiteral("image://glyph/") + name + QStringLiteral("?color=") +
           QString::fromLatin1(QUrl::toPercentEncoding(color.name(QColor::HexArgb))) +
           QStringLiteral("&weight=") + QString::number(weight);
}

double Kit::glyphBox(double size)
{
    return WidgetRules::glyphBox(size);
}

double Kit::bluetoothLineWidth(double size)
{
    return WidgetRules::bluetoothLineWidth(size);
}

QSizeF Kit::bluetoothFrame(double size)
{
    return WidgetRules::bluetoothFrame(size);
}

QVariantList Kit::bluetoothPoints(const QRectF& rect)
{
    QVariantList out;
    for (const QPointF& p : WidgetRules::bluetoothPoints(rect))
        out.append(QVariant::fromValue(p));
    return out;
}

int Kit::iconPixelSize(double points)
{
    return IconBitmap::pixelSize(points);
}

QString Kit::paletteKeys()
{
    return KeyNames::portable(KeyNames::paletteKey);
}

QString Kit::talkKeys()
{
    return KeyNames::portable(KeyNames::talkKey);
}

QString Kit::settingsKeys()
{
    return KeyNames::portable(KeyNames::settingsKey);
}

QString Kit::mainWindowKeys()
{
    return KeyNames::portable(KeyNames::mainWindowKey);
}

QString Kit::minimizeKeys()
{
    return KeyNames::portable(KeyNames::minimizeKey);
}

QString Kit::quitKeys()
{
    return KeyNames::portable(KeyNames::quitKey);
}

QString Kit::keyText(const QString& shortcut)
{
    return KeyNames::text(QKeySequence::fromString(shortcut, QKeySequence::PortableText));
}

QStringList Kit::keyCaps(const QString& shortcut)
{
    const QKeySequence keys = QKeySequence::fromString(shortcut, QKeySequence::PortableText);
    // Only the first key combination of the sequence becomes caps; an empty or unreadable shortcut
    // gives no caps.
    return keys.isEmpty() ? QStringList() : KeyNames::caps(keys[0]);
}

QString Kit::iconSource(const QString& identifier, double points)
{
    if (identifier.isEmpty())
        return {};
    return QStringLiteral("image://iconbitmap/") + QString::number(points) + QLatin1Char('/') + identifier;
}

QString Kit::iconShadowSource(const QString& identifier, double points)
{
    if (identifier.isEmpty())
        return {};
    return QStringLiteral("image://iconbitmap/shadow/") + QString::number(points) + QLatin1Char('/') + identifier;
}

double Kit::appIconPoints(double diameter)
{
    return WidgetRules::appIconPoints(diameter);
}

double Kit::appIconScale()
{
    return WidgetRules::appIconScale;
}

double Kit::brandFraction()
{
    return WidgetRules::brandFraction;
}

bool Kit::showsRing(QmlAgentStatus::Value s)
{
    return WidgetRules::showsRing(QmlAgentStatus::status(s));
}

double Kit::meetingMinutes(double secondsUntilStart)
{
    // The whole minutes come back as a double for QML.
    return double(WidgetRules::meetingMinutes(secondsUntilStart));
}

QString Kit::meetingLabel(double minutes)
{
    // The cast drops the fraction toward zero: 4.9 minutes is labeled as 4.
    return WidgetRules::meetingLabel(static_cast<long long>(minutes));
}

QColor Kit::meetingColor(double minutes, bool onDisc)
{
    return WidgetRules::meetingColor(static_cast<long long>(minutes), onDisc);
}

int Kit::drawnPlantStage(int stage)
{
    return WidgetRules::drawnPlantStage(stage);
}

double Kit::focusTreeScale(int stage)
{
    return WidgetRules::focusTreeScale(stage);
}

double Kit::zoomedPlantScale(int stage)
{
    return WidgetRules::zoomedPlantScale(stage);
}

QString Kit::countdownText(double seconds)
{
    return QString::fromStdString(corvel::CommandParser::clock(seconds));
}

void Kit::playCue(const QString& cue) const
{
    // The cue goes to the services of the engine that made this singleton.
    m_services.playCue(cue);
}
