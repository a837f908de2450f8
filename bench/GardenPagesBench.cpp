// What opening the home page's garden cards, the analytics page and the
// Focus section's cards costs on the software renderer, offscreen, as the
// running app opens them: in one QML engine whose documents are already
// compiled, from making the view to its first frame drawn. Each is opened
// and closed several times; the median, the 95th percentile and the slowest
// are printed in milliseconds. The garden is a year of days, the focus book
// 10,000 sessions over a year, read from its file. Then the 60-day grid's
// plots are drawn again after the garden publishes a change that leaves the
// days as they were, and the number of times any plot's shapes were built
// before and after is printed (cached: the same). Nothing is asserted.
#include "GardenBooks.h"
#include "QuickRender.h"
#include "TempDir.h"

#include "Modules/Focus/FocusSession.h"
#include "Modules/Focus/FocusStore.h"
#include "UI/Kit/Garden/GardenItems.h"
#include "UI/Main/Focus/FocusSectionModel.h"
#include "UI/Main/Home/AnalyticsModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QUuid>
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
    std::printf("%-38s runs=%zu median=%.1fms p95=%.1fms max=%.1fms\n", name, ms.size(), ms[ms.size() / 2],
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

// `content` (QML of Quelby.Main, reading `root.input`) in a loader of one
// view: made and drawn `runs` times after a first, untimed opening that
// compiles it; closed between runs.
std::vector<double> open(const QString& content, QObject* input, QSize size, int runs)
{
    corvel::test::QuickView view(QStringLiteral("import Quelby.Main\nimport QtQuick\n"
                                                "Item { id: root; property QtObject input\n"
                                                "Loader { objectName: \"loader\"; active: false\n"
                                                "sourceComponent: Component { %1 } } }")
                                     .arg(content),
                                 {{QStringLiteral("input"), QVariant::fromValue(input)}}, size);
    if (!view.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(view.error()));
        std::exit(1);
    }
    QQuickItem* loader = view.find(QStringLiteral("loader"));
    std::vector<double> ms;
    QElapsedTimer timer;
    for (int i = 0; i <= runs; ++i) {
        timer.start();
        loader->setProperty("active", true);
        view.grab();
        if (i > 0)
            ms.push_back(double(timer.nsecsElapsed()) / 1e6);
        loader->setProperty("active", false);
        view.settle(5);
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
           open(QStringLiteral("AnalyticsView { width: 1100; garden: root.input }"), garden.get(),
                QSize(1100, 1500), runs));
    report("garden hero with streak card",
           open(QStringLiteral("GardenHeroCard { width: 1100; garden: root.input }"), garden.get(),
                QSize(1100, 560), runs));
    report("60-day garden grid", open(QStringLiteral("GardenGrid { width: 1100; garden: root.input }"),
                                      garden.get(), QSize(1100, 900), runs));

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
    // The section's cards with their model, as the page makes them (the
    // blocking card is the blocking engine's and not timed here).
    report("focus section cards, 10,000 sessions", open(QStringLiteral(R"(
Column {
    property FocusSectionModel body: FocusSectionModel { focus: root.input }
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
                                                        &focus, QSize(1100, 2600), runs));

    // Card by card, to see where the time goes.
    for (const char* type : {"TimerCard", "ForestCard", "TimeCard", "TagTimeCard", "HistoryCard", "TagsCard",
                             "TreeShopCard", "BadgesCard", "FocusSettingsCard"})
        report(type, open(QStringLiteral("%1 { width: 1100; body: FocusSectionModel { focus: root.input } }")
                              .arg(QString::fromLatin1(type)),
                          &focus, QSize(1100, 900), runs));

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
