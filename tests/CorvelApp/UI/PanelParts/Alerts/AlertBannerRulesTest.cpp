/*
 * Checks the pure rules behind the alert banner. They cover how an alert's title, subtitle and tag
 * join into spoken text, when a tag counts as short, how many actions are shown, how logo
 * identifiers become labels and how out-of-range tree values fall back, plus which piece glyph()
 * builds for each glyph kind. Table cases run under SCOPED_TRACE, so a failing row reports its
 * name. The glyph tests pass PartInputs with a primary agent kind and sessions, and an app-icon
 * lookup lambda that records every id it is asked for, so the number of lookups can be counted.
 */
#include "UI/PanelParts/Alerts/AlertBannerRules.h"

#include "UI/Kit/Tokens/Palette.h"

#include <gtest/gtest.h>

namespace {

using namespace AlertBannerRules;

// Builds an alert with only the three text fields set and everything else default-constructed, so
// each row varies only the text.
CorvelAlert alert(const QString& title, const QString& subtitle, const QString& tag)
{
    CorvelAlert a;
    a.title = title;
    a.subtitle = subtitle;
    a.tag = tag;
    return a;
}

TEST(AlertBannerRules, SpokenTextTagStyleAndButtons)
{
    struct Row {
        const char* name;
        CorvelAlert alert;
        QString spoken;
    };
    // The rows show that non-empty parts join with ". " in title, subtitle, tag order and empty
    // parts are dropped without leaving a separator, so an all-empty alert yields an empty string.
    const Row rows[] = {
        {"title alone", alert(QStringLiteral("Done"), {}, {}), QStringLiteral("Done")},
        {"all three", alert(QStringLiteral("Standup"), QStringLiteral("Room 4"), QStringLiteral("2m")),
         QStringLiteral("Standup. Room 4. 2m")},
        {"empty subtitle skipped", alert(QStringLiteral("Standup"), {}, QStringLiteral("2m")),
         QStringLiteral("Standup. 2m")},
        {"nothing", alert({}, {}, {}), QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(spokenText(row.alert), row.spoken);
    }

    // The short-tag cutoff lies between seven and eight characters: "1234567" passes and
    // "12345678" fails, and an empty tag also counts as short.
    EXPECT_TRUE(tagIsShort(QStringLiteral("1234567")));
    EXPECT_FALSE(tagIsShort(QStringLiteral("12345678")));
    EXPECT_TRUE(tagIsShort(QString::fromUtf8("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD 12345")))
        << "a skin-toned emoji is one character";
    EXPECT_TRUE(tagIsShort(QString()));

    // shownActions passes counts 0, 1 and 2 through unchanged and caps anything larger at 2.
    EXPECT_EQ(shownActions(0), 0);
    EXPECT_EQ(shownActions(1), 1);
    EXPECT_EQ(shownActions(2), 2);
    EXPECT_EQ(shownActions(3), 2) << "actions beyond the second are not shown";
}

TEST(AlertBannerRules, LogoLabelsAndTreeValues)
{
    // logoLabel capitalises each word and lowercases the rest, so "my BRAND" becomes "My Brand".
    // One known compound identifier is split into two words, and empty input stays empty.
    EXPECT_EQ(logoLabel(QStringLiteral("github")), QStringLiteral("Github"));
    EXPECT_EQ(logoLabel(QStringLiteral("googlecalendar")), QStringLiteral("Google Calendar"));
    EXPECT_EQ(logoLabel(QStringLiteral("gmail")), QStringLiteral("Gmail"));
    EXPECT_EQ(logoLabel(QStringLiteral("my BRAND")), QStringLiteral("My Brand"));
    EXPECT_EQ(logoLabel(QString()), QString());

    // Stage values both above (99) and below (-1) the accepted range fall back to 3, while 6
    // passes through. A species of 99 falls back to 0, while 4 passes through.
    EXPECT_EQ(plantStage(99), 3) << "sapling";
    EXPECT_EQ(plantStage(-1), 3);
    EXPECT_EQ(plantStage(6), 6);
    EXPECT_EQ(treeSpecies(99), 0) << "oak";
    EXPECT_EQ(treeSpecies(4), 4);
}

TEST(AlertBannerRules, GlyphPerKind)
{
    PartInputs in;
    in.primaryKind = corvel::AgentKind::claude;
    const QColor tint = Palette::coral();
    QStringList looked;
    // Resolves only the one known id to a themed image path and returns an empty string for any
    // other id, which lets one test cover both the resolved and the unresolved app icon.
    const AppIconLookup lookup = [&looked](const QString& id) {
        looked << id;
        return id == QLatin1String("org.known.App") ? QStringLiteral("theme:org.known.App") : QString();
    };

    // A symbol glyph carries the symbol name, size 22, weight 600 and the tint passed in, with an
    // empty label.
    const PartPiece symbol = glyph(AlertGlyph::symbol(QStringLiteral("bell.fill")), tint, in, lookup);
    EXPECT_EQ(symbol.kind, PieceKind::Symbol);
    EXPECT_EQ(symbol.symbol, QStringLiteral("bell.fill"));
    EXPECT_EQ(symbol.size, 22);
    EXPECT_EQ(symbol.weight, 600);
    EXPECT_EQ(symbol.color, tint);
    EXPECT_EQ(symbol.label, QString());

    // Both logos are built the same way but differ in templated, so templating is decided per logo
    // id. The label comes from logoLabel.
    const PartPiece github = glyph(AlertGlyph::logo(QStringLiteral("github")), tint, in, lookup);
    EXPECT_EQ(github.kind, PieceKind::Logo);
    EXPECT_TRUE(github.templated) << "drawn white as a template";
    EXPECT_EQ(github.size, 28);
    const PartPiece calendar = glyph(AlertGlyph::logo(QStringLiteral("googlecalendar")), tint, in, lookup);
    EXPECT_FALSE(calendar.templated);
    EXPECT_EQ(calendar.label, QStringLiteral("Google Calendar"));

    const PartPiece unknownApp = glyph(AlertGlyph::app(QStringLiteral("org.missing.App")), tint, in, lookup);
    EXPECT_EQ(unknownApp.kind, PieceKind::AppIcon);
    EXPECT_EQ(unknownApp.image, QString()) << "the placeholder";
    EXPECT_EQ(unknownApp.size, 32);
    EXPECT_EQ(unknownApp.label, QStringLiteral("App"));
    EXPECT_EQ(glyph(AlertGlyph::app(QStringLiteral("org.known.App")), tint, in, lookup).image,
              QStringLiteral("theme:org.known.App"));
    // Only the two app glyphs consult the lookup, so exactly two ids are recorded; the symbol and
    // logo glyphs built before them add none.
    EXPECT_EQ(looked.size(), 2);

    // Tree values go through the same fallbacks as plantStage and treeSpecies, so (99, 99) gives
    // stage 3 and species 0.
    const PartPiece tree = glyph(AlertGlyph::tree(99, 99), tint, in, lookup);
    EXPECT_EQ(tree.kind, PieceKind::Plant);
    EXPECT_EQ(tree.stage, 3);
    EXPECT_EQ(tree.species, 0);
    EXPECT_EQ(tree.label, QStringLiteral("Tree"));

    const PartPiece withered = glyph(AlertGlyph::withered(), tint, in, lookup);
    EXPECT_EQ(withered.kind, PieceKind::Withered);
    EXPECT_EQ(withered.label, QStringLiteral("Withered tree"));
}

TEST(AlertBannerRules, AgentGlyphNamesTheAlertsSession)
{
    // Two sessions: one with a recognised source and one whose source matches no agent kind. The
    // rows choose between them by id through agentAlertSession.
    corvel::AgentSession codex;
    codex.id = "s-codex";
    codex.source = "codex";
    corvel::AgentSession odd;
    odd.id = "s-odd";
    odd.source = "unheard-of";

    struct Row {
        const char* name;
        std::optional<QString> alertSession;
        bool done;
        std::optional<corvel::AgentKind> kind;
        QmlAgentStatus::Value status;
        QString agentName;
    };
    // alertAgentKind returns a kind only when the alert names a session present in agentSessions,
    // mapping an unrecognised source to a fixed kind. With no session, or an id not in the list,
    // it returns nullopt and the mark names the primary kind instead. The done flag maps to Done
    // and not-done to NeedsInput.
    const Row rows[] = {
        {"no agent alert: the default agent", std::nullopt, true, std::nullopt, QmlAgentStatus::Done,
         QStringLiteral("Gemini CLI")},
        {"the alert's session", QStringLiteral("s-codex"), false, corvel::AgentKind::codex,
         QmlAgentStatus::NeedsInput, QStringLiteral("OpenAI Codex")},
        {"unknown source is claude", QStringLiteral("s-odd"), true, corvel::AgentKind::claude,
         QmlAgentStatus::Done, QStringLiteral("Claude Code")},
        {"unknown session: the default agent", QStringLiteral("gone"), true, std::nullopt,
         QmlAgentStatus::Done, QStringLiteral("Gemini CLI")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PartInputs in;
        in.primaryKind = corvel::AgentKind::gemini;
        in.agentSessions = {codex, odd};
        in.agentAlertSession = row.alertSession;
        EXPECT_EQ(alertAgentKind(in), row.kind);
        // Every agent mark is size 28, whichever session it names.
        const PartPiece mark = glyph(AlertGlyph::agent(row.done), Palette::accent(), in, {});
        EXPECT_EQ(mark.kind, PieceKind::AgentMark);
        EXPECT_EQ(mark.size, 28);
        EXPECT_EQ(mark.status, row.status);
        EXPECT_EQ(mark.label, row.agentName);
    }
}

} // namespace
