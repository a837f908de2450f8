// What opening the home page's garden cards and the analytics page costs on
// the software renderer, offscreen, over a year of garden days: the time from
// making each view to its first frame drawn, several times over, printed as
// the median, the 95th percentile and the slowest in milliseconds. Then the
// 60-day grid's plots are drawn again after the garden publishes a change
// that leaves the days as they were, and the number of times any plot's
// shapes were built before and after is printed (cached: the same).
// The Focus section's cards are timed the same way over a book of 10,000
// sessions. Nothing is asserted.
#include "GardenBooks.h"
#include "QuickRender.h"

#include "UI/Kit/Garden/GardenItems.h"
#include "UI/Main/Focus/FocusSectionModel.h"
#include "UI/Main/Home/AnalyticsModel.h"

#include "Modules/Focus/FocusSession.h"
#include "Modules/Focus/FocusStore.h"
#include "TempDir.h"

#include <QEventLoop>
#include <QUuid>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(Quelby_MainPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ShieldPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)

namespace {

void report(const char* name, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s runs=%zu median=%.1fms p95=%.1fms max=%.1fms\n", name, ms.size(), ms[ms.size() / 2],
                ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.back());
}

int builds(QQuickItem* item)
{
    int sum = 0;
    for (QQuickItem* child : item->childItems()) {
        if (auto* canvas = qobject_cast<GardenCanvas*>(child))
            sum += canvas->builds();
        sum += builds(child);
    }
    return sum;
}

// `type` is a view of Quelby.Main with a `garden`; the body is made `size.width()` wide.
std::vector<double> open(const QString& type, GardenState& garden, QSize size, int runs)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        corvel::test::QuickView view(QStringLiteral("import Quelby.Main\nimport QtQuick\n%1 { width: %2 }")
                                         .arg(type)
                                         .arg(size.width()),
                                     {{QStringLiteral("garden"), QVariant::fromValue(&garden)}}, size);
        if (!view.error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(view.error()));
            std::exit(1);
        }
        view.grab();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

    const corvel::SysTime now = corvel::test::est(2024, 12, 10, 16);
    auto garden = corvel::test::gardenOf(corvel::test::yearLedger(now), now);
    std::printf("garden: %zu days, streak %d, longest %d\n", garden->ledger().days.size(),
                garden->currentStreak(), garden->longestStreak());

    // One view first, so fonts and the QML types are loaded before the timing.
    open(QStringLiteral("GardenGrid"), *garden, QSize(1100, 900), 1);
    // What every run pays before the page: a QML engine, the design kit and a
    // window (the width each run appends is left in a comment).
    report("an empty view (the runs' own cost)",
           open(QStringLiteral("Item { property QtObject garden; height: 10 } // "), *garden,
                QSize(1100, 900), runs));
    std::vector<double> figures;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        AnalyticsModel model;
        model.setGarden(garden.get());
        model.setRange(90);
        figures.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("analytics figures, 30 then 90 days", figures);
    report("analytics page, 30 days (1100 wide)",
           open(QStringLiteral("AnalyticsView"), *garden, QSize(1100, 1500), runs));
    report("garden hero with streak card",
           open(QStringLiteral("GardenHeroCard"), *garden, QSize(1100, 560), runs));
    report("60-day garden grid", open(QStringLiteral("GardenGrid"), *garden, QSize(1100, 900), runs));

    // The Focus section's cards over a book of 10,000 sessions over a year, read from its file.
    corvel::test::TempDir folder;
    {
        FocusBook book;
        const auto span = std::chrono::hours(24 * 365);
        for (int i = 0; i < 10000; ++i) {
            FocusRecord r;
            r.id = QUuid::createUuid();
            r.end = now - span + span * (i + 1) / 10001;
            r.focusedSeconds = 60 * (10 + (i * 7) % 50);
            r.start = r.end - std::chrono::seconds(r.focusedSeconds);
            r.outcome = i % 7 == 3 ? FocusOutcome::gaveUp : FocusOutcome::completed;
            r.tagID = i % 3 == 0 ? QStringLiteral("work") : QStringLiteral("study");
            r.species = i % 7;
            r.finalStage = 5;
            r.coins = 12;
            book.records.push_back(r);
        }
        FocusStore(folder.path(), [now] { return now; }).save(book, now);
    }
    FocusSession::Environment environment;
    environment.clock = [now] { return now; };
    environment.calendar = corvel::test::newYork();
    environment.store = std::make_unique<FocusStore>(folder.path(), [now] { return now; });
    FocusSession focus(std::move(environment));
    focus.waitForBook();
    std::printf("focus book: %zu sessions\n", focus.book().records.size());
    std::vector<double> modelTimes;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        FocusSectionModel model;
        model.setFocus(&focus);
        modelTimes.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("focus section figures (a week)", modelTimes);
    std::vector<double> focusPage;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        FocusSectionModel model;
        model.setFocus(&focus);
        corvel::test::QuickView cards(QStringLiteral(R"(
import Quelby.Main
import QtQuick
Column {
    property FocusSectionModel body
    width: 1100
    spacing: 14
    TimerCard { width: 1100; body: parent.body }
    ForestCard { width: 1100; body: parent.body }
    TimeCard { width: 540; body: parent.body }
    TagTimeCard { width: 540; body: parent.body }
    HistoryCard { width: 1100; body: parent.body }
    TagsCard { width: 540; body: parent.body }
    TreeShopCard { width: 540; body: parent.body }
    BadgesCard { width: 1100; body: parent.body }
    FocusSettingsCard { width: 1100; body: parent.body }
})"),
                                      {{QStringLiteral("body"), QVariant::fromValue(&model)}},
                                      QSize(1100, 2600));
        if (!cards.error().isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(cards.error()));
            return 1;
        }
        cards.grab();
        focusPage.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    report("focus section cards, 10,000 sessions", focusPage);

    corvel::test::QuickView grid(QStringLiteral("import Quelby.Main\nGardenGrid { width: 1100 }"),
                                 {{QStringLiteral("garden"), QVariant::fromValue(garden.get())}},
                                 QSize(1100, 900));
    grid.grab();
    const int before = builds(grid.root());
    for (int i = 0; i < 5; ++i) {
        garden->commit(false);
        grid.grab();
    }
    std::printf("grid plot shapes built: %d at first, %d after 5 republished ledgers\n", before,
                builds(grid.root()));
    return 0;
}
