/*
 * Pure functions that turn one CorvelAlert into the banner's glyph, spoken text, tag style and
 * button count, keeping no state. glyph dispatches on the alert glyph's variant, one visitor
 * overload per kind. logoLabel, plantStage, treeSpecies and alertAgentKind supply the values those
 * overloads need. The application icon comes from the lookup passed in, so these rules never query
 * an icon theme themselves.
 */
#include "UI/PanelParts/Alerts/AlertBannerRules.h"

#include "UI/PanelParts/Common/PartPieces.h"

#include <CorvelCore/Text.h>

#include <QStringList>

#include <algorithm>

namespace AlertBannerRules {

QString spokenText(const CorvelAlert& alert)
{
    QStringList parts;
    // Title "Timer", empty subtitle and tag "5:00" give "Timer. 5:00".
    for (const QString& part : {alert.title, alert.subtitle, alert.tag}) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(". "));
}

bool tagIsShort(const QString& tag)
{
    // Counted as grapheme clusters of the UTF-8 text, so a combined emoji counts once; exactly 8
    // is not short.
    return corvel::Text::graphemeCount(tag.toStdString()) < 8;
}

int shownActions(qsizetype count)
{
    // Negative counts give 0; five actions give 2.
    return int(std::clamp<qsizetype>(count, 0, maxActions));
}

QString logoLabel(const QString& key)
{
    if (key == QLatin1String("googlecalendar"))
        return QStringLiteral("Google Calendar");
    // Lowercasing first turns "GitHub" into "Github"; words split only at whitespace, so "my-app"
    // becomes "My-app".
    QString label = key.toLower();
    bool wordStart = true;
    for (QChar& c : label) {
        if (c.isSpace()) {
            wordStart = true;
            continue;
        }
        if (wordStart)
            c = c.toUpper();
        wordStart = false;
    }
    return label;
}

int plantStage(int raw)
{
    // 0 to 6 pass through unchanged; 7 or -1 give 3.
    return raw >= 0 && raw <= 6 ? raw : 3;
}

int treeSpecies(int raw)
{
    return raw >= 0 && raw <= 6 ? raw : 0;
}

std::optional<corvel::AgentKind> alertAgentKind(const PartInputs& in)
{
    // No session named by the agents' alert means no kind.
    if (!in.agentAlertSession)
        return std::nullopt;
    const std::string id = in.agentAlertSession->toStdString();
    for (const corvel::AgentSession& session : in.agentSessions) {
        // Session ids are compared as std::string; the first matching session decides.
        if (session.id == id)
            return PartPieces::sessionKind(session);
    }
    return std::nullopt;
}

PartPiece glyph(const AlertGlyph& glyph, const QColor& tint, const PartInputs& in,
                const AppIconLookup& appIcon)
{
    struct Visitor {
        const QColor& tint;
        const PartInputs& in;
        const AppIconLookup& appIcon;

        PartPiece operator()(const AlertGlyph::Symbol& s) const
        {
            // Of all the glyph kinds, only symbols use the alert's tint.
            return PartPieces::symbol(s.name, 22, 600, tint);
        }
        PartPiece operator()(const AlertGlyph::Logo& l) const
        {
            PartPiece p;
            p.kind = PieceKind::Logo;
            p.image = PartPieces::monogramImage(l.key);
            p.brand = l.key;
            p.size = 28;
            // Only the "github" logo is marked templated.
            p.templated = l.key == QLatin1String("github");
            p.label = logoLabel(l.key);
            return p;
        }
        PartPiece operator()(const AlertGlyph::App& a) const
        {
            PartPiece p;
            p.kind = PieceKind::AppIcon;
            // Without a lookup, or when it finds nothing, the image is empty; the label is always
            // "App", never the identifier.
            p.image = appIcon ? appIcon(a.bundleID) : QString();
            p.size = 32;
            p.label = QStringLiteral("App");
            return p;
        }
        PartPiece operator()(const AlertGlyph::Tree& t) const
        {
            PartPiece p;
            p.kind = PieceKind::Plant;
            p.stage = plantStage(t.stage);
            p.species = treeSpecies(t.species);
            p.size = 36;
            p.label = QStringLiteral("Tree");
            return p;
        }
        PartPiece operator()(const AlertGlyph::Agent& a) const
        {
            const corvel::AgentStatus status =
                a.done ? corvel::AgentStatus::done : corvel::AgentStatus::needsInput;
            // done gives done status, otherwise needs input; an unknown session falls back to the
            // inputs' primary kind.
            return PartPieces::agentMark(status, 28, alertAgentKind(in).value_or(in.primaryKind));
        }
        PartPiece operator()(const AlertGlyph::Withered&) const
        {
            PartPiece p;
            p.kind = PieceKind::Withered;
            p.size = 36;
            p.label = QStringLiteral("Withered tree");
            return p;
        }
    };
    // std::visit calls the overload matching the glyph's active alternative, so every alternative
    // needs an overload here or this won't compile.
    return std::visit(Visitor{tint, in, appIcon}, glyph.value);
}

} // namespace AlertBannerRules
